// Runs every window test class, with the user's folders and settings in a
// temporary folder so that nothing of the user's is read or written.

#include "tests/support/RuntimeFolder.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

int RunDesignWindowTests(int argc, char** argv);
int RunTableWindowTests(int argc, char** argv);
int RunStartWindowsTests(int argc, char** argv);
int RunSharedCatalogueTests(int argc, char** argv);
int RunDrawingsExportTests(int argc, char** argv);
int RunDayWindowsTests(int argc, char** argv);

int main(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/Документы").toUtf8());
  QTemporaryDir runtime;
  virdal::test::GiveRuntimeFolder(runtime);
  QApplication app(argc, argv);
  int failed = 0;
  failed += RunStartWindowsTests(argc, argv);
  failed += RunDesignWindowTests(argc, argv);
  failed += RunTableWindowTests(argc, argv);
  failed += RunSharedCatalogueTests(argc, argv);
  failed += RunDrawingsExportTests(argc, argv);
  failed += RunDayWindowsTests(argc, argv);
  return failed == 0 ? 0 : 1;
}
