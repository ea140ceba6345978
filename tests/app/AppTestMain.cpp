// GoogleTest with a Qt application on the offscreen platform: the drawings'
// fonts and painting need one.
#include "tests/support/RuntimeFolder.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir runtime;
  virdal::test::GiveRuntimeFolder(runtime);
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
