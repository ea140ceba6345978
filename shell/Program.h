#pragma once
// The program: its command line and its four windows, created once in the
// order splash, design, About, table; the end confirmed in the design window
// ends the application's event loop.

#include "Unit1.h"
#include "Unit2.h"
#include "Unit4.h"
#include "Unit5.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace virdal {

// Reads the arguments after the program's name: "--db PATH" (the catalogue
// for this run), besides the toolkit's -platform, -style and -display.
// Returns the message for a wrong command line.
std::optional<QString> ReadProgramArguments(const QStringList& arguments);

class Program {
 public:
  explicit Program(int splashInterval = kSplashInterval);
  // Shows the splash window; the event loop does the rest.
  void Start();

  TForm1 form1;
  TForm4 form4;
  TForm5 form5;
  TForm2 form2;
};

}  // namespace virdal
