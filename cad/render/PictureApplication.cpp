#include "cad/render/Pictures.h"

#include <QGuiApplication>

namespace virdal::render {

namespace {
void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}
}  // namespace

std::unique_ptr<QCoreApplication> PictureApplication(int& argc, char** argv) {
  // Fonts and painting need a GUI application, on the platform that needs no
  // display; its start-up notes are not the program's output.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QtMessageHandler previous = qInstallMessageHandler(Quiet);
  auto app = std::make_unique<QGuiApplication>(argc, argv);
  qInstallMessageHandler(previous);
  return app;
}

}  // namespace virdal::render
