// GoogleTest with a Qt application: fonts and painting need one, and Qt SQL
// loads its drivers through one.
#include "tests/support/RuntimeFolder.h"

#include <gtest/gtest.h>

#if defined(QT_CORE_APP)
#include <QCoreApplication>
using App = QCoreApplication;
#elif defined(QT_WIDGETS_APP)
#include <QApplication>
using App = QApplication;
#else
#include <QGuiApplication>
using App = QGuiApplication;
#endif

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QTemporaryDir runtime;
  virdal::test::GiveRuntimeFolder(runtime);
#if defined(QT_WIDGETS_APP)
  // The windows store what the designer chose (formats, places): the tests'
  // settings are kept apart from the user's.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.filePath("config").toUtf8());
#endif
  App app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
