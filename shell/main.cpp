// Вирдал: the program's windows.

#include "Program.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (const auto wrong = virdal::ReadProgramArguments(app.arguments().mid(1))) {
    std::fprintf(stderr, "virdal: %s\n", wrong->toUtf8().constData());
    return 2;
  }
  virdal::Program program;
  program.Start();
  return app.exec();
}
