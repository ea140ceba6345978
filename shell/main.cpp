// Вирдал: the program's windows.

#include "CadLinkFactory.h"
#include "MessageBoxes.h"
#include "Program.h"
#include "QtMessages.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
  // The command line is read first, so that a wrong one is told even without a display.
  // --documents (the Start-menu shortcut of the Windows installer gives it):
  // work in the Вирдал folder of the user's documents, made at the first
  // start, since the program's own folder is not writable there.
  QStringList arguments;
  bool inDocuments = false;
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a == QLatin1String("--documents"))
      inDocuments = true;
    else
      arguments << a;
  }
  if (const auto wrong = virdal::ReadProgramArguments(arguments)) {
    std::fprintf(stderr, "virdal: %s\n", wrong->toUtf8().constData());
    return 2;
  }
  virdal::KeepQtMessagesForDebugging();
  QApplication app(argc, argv);
  virdal::InstallQtTranslations();
  if (inDocuments) {
    const QString folder = virdal::ScriptFolder();
    if (!QDir().mkpath(folder) || !QDir::setCurrent(folder)) {
      virdal::ErrorMessage(nullptr, QStringLiteral("Не удалось создать папку %1 для каталога сверл. "
                                                   "Проверьте права на папку документов.")
                                        .arg(QDir::toNativeSeparators(folder)));
      return 1;
    }
  }
  virdal::Program program;
  program.Start();
  return app.exec();
}
