// A catalogue file shared with another designer's program while the windows
// run: the windows hold nothing of it between jobs, so that a file dialog on
// its folder (which opens and closes the file in this process, dropping every
// POSIX lock the process holds on it) cannot break SQLite's locking.

#include "shell/CadLinkFactory.h"
#include "tests/support/CliRun.h"
#include "shell/DesignWindow.h"
#include "shell/DrillTableModel.h"
#include "shell/DrillTableWindow.h"
#include "tests/shell/ShellTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

using namespace virdal;
using namespace virdal::test;

namespace {

// The descriptors this process holds on the catalogue file, its -wal or -shm.
QStringList CatalogueDescriptors(const QString& path) {
  const std::string file = QFileInfo(path).canonicalFilePath().toStdString();
  QStringList held;
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    const std::string target = std::filesystem::read_symlink(fd.path(), linkError).string();
    if (!linkError && target.rfind(file, 0) == 0) held << QString::fromStdString(target);
  }
  return held;
}

// A real file dialog on `folder`, as the import and "Сохранить как…" open it:
// it lists the folder; then every file in it is probed for its type by its
// content, as the dialog's type column, a thumbnailer or a preview does.
bool BrowseInFileDialog(QWidget* parent, const QString& folder) {
  QFileDialog dialog(parent, QStringLiteral("Сохранить как"), folder);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  auto* model = dialog.findChild<QFileSystemModel*>();
  if (!model) return false;
  QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
  dialog.show();
  if (loaded.isEmpty() && !loaded.wait(10000)) return false;
  const QMimeDatabase types;
  for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
    dialog.selectFile(f.fileName());
    QCoreApplication::processEvents();
    types.mimeTypeForFile(f, QMimeDatabase::MatchContent);
  }
  dialog.reject();
  QCoreApplication::processEvents();
  return true;
}

}  // namespace

class SharedCatalogueTest : public QObject {
  Q_OBJECT
 private slots:
  void fileDialogBetweenTwoDesignersLosesNothing();
  void windowsHoldNothingBetweenJobs();
};

void SharedCatalogueTest::fileDialogBetweenTwoDesignersLosesNothing() {
  TempCatalogue cat;
  cat.design({{3, 20}});
  MessageRecorder rec;
  auto f = std::make_unique<DesignWindow>();
  f->show();
  QCoreApplication::processEvents();
  const DesignControls c(*f);
  QCOMPARE(c.drillList->count(), 1);

  QVERIFY(BrowseInFileDialog(f.get(), QFileInfo(cat.path()).path()));

  // Another designer lists the catalogue, then stores a drill.
  const CliResult list = RunCli({"--db", cat.path(), "list"});
  QVERIFY2(list.status == 0, qPrintable(list.err));
  const CliResult other = RunCli({"--db", cat.path(), "design", "--diameter", "5", "--depth", "30"});
  QVERIFY2(other.status == 0, qPrintable(other.err));
  QVERIFY2(other.out.startsWith("id=2\n"), qPrintable(other.out));

  // Then the windows store one of their own.
  DesignInWindow(*f, "2,5", "14");
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));
  QCOMPARE(f->selectedDrillId(), 3);
  QCOMPARE(c.drillList->count(), 3);
  f.reset();

  // Every drill is there, whole, and the file is sound.
  QCOMPARE(cat.value("SELECT group_concat(id) FROM (SELECT id FROM \"Размеры\" ORDER BY id)")
               .toString(),
           QString("1,2,3"));
  QCOMPARE(cat.value("SELECT group_concat(id) FROM (SELECT id FROM \"Детали\" ORDER BY \"ключ\")")
               .toString(),
           QString("1,2,3"));
  QCOMPARE(cat.value("PRAGMA integrity_check").toString(), QString("ok"));
}

void SharedCatalogueTest::windowsHoldNothingBetweenJobs() {
  TempCatalogue cat;
  cat.design({{3, 20}});
  MessageRecorder rec;
  auto log = std::make_shared<FakeCadLink::Log>();
  SetCadLinkMaker([&](const QString&, QWidget*) { return std::make_unique<FakeCadLink>(log); });
  DesignWindow design;
  DrillTableWindow table(design.catalogue());
  design.show();
  QCoreApplication::processEvents();
  const DesignControls c(design);
  const auto idle = [&] { return CatalogueDescriptors(cat.path()).join(", "); };
  QCOMPARE(idle(), QString());  // after the list refill

  DesignInWindow(design, "2,5", "14");  // design, refill, sizes
  QCOMPARE(c.drillList->count(), 2);
  QCOMPARE(idle(), QString());
  c.earlierDrill->click();
  ChooseListed(design, 0);  // sizes of a chosen drill
  QCOMPARE(idle(), QString());
  QCOMPARE(c.drillList->itemText(1), QString("000.000-02  Сверло"));  // the list's rows
  QCOMPARE(c.drillList->findText("000.000-02  Сверло"), 1);
  QCOMPARE(idle(), QString());
  c.draw->click();  // drawing
  QCOMPARE(log->calls.back(), std::string("SendCommand"));
  QCOMPARE(idle(), QString());

  // The drill table, open and waiting for the user, after its read and after an edit.
  bool ran = false;
  QTimer::singleShot(0, &table, [&] {
    DrillTableModel& rows = *table.rows();
    QCOMPARE(rows.rowCount(), 2);
    QCOMPARE(idle(), QString());
    QVERIFY(rows.setData(rows.index(0, GridColumn("масса_детали")), "0,2", Qt::EditRole));
    table.navigatorButton(DrillTableWindow::Post)->click();
    QCOMPARE(idle(), QString());
    table.grid()->setCurrentIndex(rows.index(1, 0));
    table.navigatorButton(DrillTableWindow::Delete)->click();
    QCOMPARE(rows.rowCount(), 1);
    QCOMPARE(idle(), QString());
    ran = true;
    table.reject();
  });
  table.exec();
  QVERIFY(ran);
  QVERIFY2(rec.messages.size() == 1 && rec.messages[0].kind == MessageKind::Confirmation,
           qPrintable(rec.texts().join("; ")));
  QCOMPARE(cat.value("SELECT \"масса_детали\" FROM \"Детали\" ORDER BY \"ключ\" LIMIT 1").toString(),
           QString("0,2"));
  QCOMPARE(cat.value("SELECT count(*) FROM \"Запрос1\"").toInt(), 1);
  SetCadLinkMaker(nullptr);
}

int RunSharedCatalogueTests(int argc, char** argv) {
  SharedCatalogueTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "SharedCatalogueTest.moc"
