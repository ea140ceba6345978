// Вирдал: the program's windows.

#include "shell/CadLinkFactory.h"
#include "shell/MessageBoxes.h"
#include "shell/Program.h"
#include "store/QtMessages.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

QtMessageHandler programHandler = nullptr;

// Without a window system to connect to, Qt ends the program from inside the
// application's construction. The program says so in its own words and ends
// with kNoDisplayStatus instead of aborting, so that ./run.sh can do the work
// without windows.
void NoDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (programHandler) programHandler(type, context, message);
    return;
  }
  const QByteArray display = qgetenv("DISPLAY");
  std::fprintf(stderr,
               "virdal: окна не открыть: нет связи с дисплеем%s%s (X-сервер не запущен или не "
               "пускает этого пользователя)\n",
               display.isEmpty() ? "" : " ", display.constData());
  // Qt's own words (in English, and about reinstalling) only when asked for.
  if (!qEnvironmentVariableIsEmpty("VIRDAL_DEBUG"))
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  std::fflush(stderr);
  std::_Exit(virdal::kNoDisplayStatus);
}

}  // namespace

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
#if defined(_WIN32)
    // A windowed program has no console that would show the line above.
    const QString text = QStringLiteral("Неверная командная строка: %1.\n\nЗапуск: virdal.exe [--db ПУТЬ|postgresql://…]")
                             .arg(*wrong);
    MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.utf16()), L"Вирдал", MB_OK | MB_ICONERROR);
#endif
    return 2;
  }
  virdal::KeepQtMessagesForDebugging();
  programHandler = qInstallMessageHandler(NoDisplay);
  QApplication app(argc, argv);
  qInstallMessageHandler(programHandler);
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
