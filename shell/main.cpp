// Вирдал: the program's windows.

#include "Program.h"
#include "QtMessages.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
  // The command line is read first, so that a wrong one is told even without a display.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (const auto wrong = virdal::ReadProgramArguments(arguments)) {
    std::fprintf(stderr, "virdal: %s\n", wrong->toUtf8().constData());
    return 2;
  }
  virdal::KeepQtMessagesForDebugging();
  QApplication app(argc, argv);
  virdal::InstallQtTranslations();
  virdal::Program program;
  program.Start();
  return app.exec();
}
