#pragma once
// A test program run as root, or by a build started outside a desktop, has no
// XDG_RUNTIME_DIR: Qt's platform plugins then print «QStandardPaths:
// XDG_RUNTIME_DIR not set» on stderr while the application is made, before
// any message handler. The build lists the tests by running them, so that
// line came out of every first build. The test gets a private runtime folder
// of its own instead (QTemporaryDir makes it readable by its owner only, as
// the runtime folder must be).

#include <QTemporaryDir>
#include <QtGlobal>

namespace virdal::test {

inline void GiveRuntimeFolder(QTemporaryDir& folder) {
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && folder.isValid())
    qputenv("XDG_RUNTIME_DIR", folder.path().toUtf8());
}

}  // namespace virdal::test
