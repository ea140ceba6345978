#include "store/QtMessages.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace virdal {

namespace {

void DropUnlessFatal(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

void KeepQtMessagesForDebugging() {
  if (qEnvironmentVariableIsEmpty("VIRDAL_DEBUG")) qInstallMessageHandler(DropUnlessFatal);
}

}  // namespace virdal
