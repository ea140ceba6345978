#pragma once
// The program: its command line and its four windows, created once in the
// order splash, design, About, drill table; the splash's first tick shows the
// design window, whose menu opens the other two; the end confirmed in the
// design window ends the application's event loop.

#include "shell/AboutWindow.h"
#include "shell/DesignWindow.h"
#include "shell/DrillTableWindow.h"
#include "shell/SplashWindow.h"

#include <QString>
#include <QStringList>

class QTranslator;

#include <optional>

namespace virdal {

// The exit status of `virdal` when no window system could be reached
// (DISPLAY names no X server that answers, say).
inline constexpr int kNoDisplayStatus = 3;

// Reads the arguments after the program's name: "--db PATH" (the catalogue
// for this run), besides the toolkit's -platform, -style and -display.
// Returns the message for a wrong command line.
std::optional<QString> ReadProgramArguments(const QStringList& arguments);

// Loads Qt's Russian translations (qtbase_ru.qm: standard buttons, the file
// and print dialogs) from the folder "translations" beside the program (a
// Windows installation made by windeployqt), else from Qt's own translations
// folder. Returns the translator, owned by the application, or nullptr (told
// on stderr) when there is none: Qt's texts then stay English.
QTranslator* InstallQtTranslations();

class Program {
 public:
  explicit Program(int splashInterval = kSplashInterval);
  // Shows the splash window; the event loop does the rest.
  void Start();

  SplashWindow splash;
  DesignWindow design;
  AboutWindow about;
  DrillTableWindow table;
};

}  // namespace virdal
