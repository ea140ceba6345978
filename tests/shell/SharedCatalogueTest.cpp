// A catalogue file shared with another designer's program while the windows
// run: the windows hold nothing of it between jobs, so that a file dialog on
// its folder (which opens and closes the file in this process, dropping every
// POSIX lock the process holds on it) cannot break SQLite's locking.

#include "CadLinkFactory.h"
#include "DrillTableModel.h"
#include "ShellTestSupport.h"
#include "Unit2.h"
#include "Unit4.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QProcess>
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

struct CliResult {
  int status = -1;
  QString out, err;
};

CliResult RunCli(const QStringList& args) {
  QProcess p;
  p.start(VIRDAL_CLI, args);
  p.waitForFinished(60000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

int Column(const char* name) {
  for (size_t c = 0; c < kDrillColumns.size(); ++c)
    if (QString::fromUtf8(kDrillColumns[c].name) == QString::fromUtf8(name)) return int(c);
  return -1;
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
  auto f = std::make_unique<TForm4>();
  f->show();
  QCoreApplication::processEvents();
  QCOMPARE(f->ComboBox1->count(), 1);

  QVERIFY(BrowseInFileDialog(f.get(), QFileInfo(cat.path()).path()));

  // Another designer lists the catalogue, then stores a drill.
  const CliResult list = RunCli({"--db", cat.path(), "list"});
  QVERIFY2(list.status == 0, qPrintable(list.err));
  const CliResult other = RunCli({"--db", cat.path(), "design", "--diameter", "5", "--depth", "30"});
  QVERIFY2(other.status == 0, qPrintable(other.err));
  QVERIFY2(other.out.startsWith("id=2\n"), qPrintable(other.out));

  // Then the windows store one of their own.
  f->RadioButton1->click();
  f->Edit1->setText("2,5");
  f->Edit1Exit();
  f->Edit2->setText("14");
  f->Edit2Exit();
  f->Button1->click();
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));
  QCOMPARE(f->SelectedDrillId, 3);
  QCOMPARE(f->ComboBox1->count(), 3);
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
  TForm4 form4;
  TForm2 form2;
  form4.show();
  QCoreApplication::processEvents();
  const auto idle = [&] { return CatalogueDescriptors(cat.path()).join(", "); };
  QCOMPARE(idle(), QString());  // after the list refill

  form4.HoleDiameter = 2.5;
  form4.HoleDepth = 14;
  form4.RadioButton1->click();
  form4.Button1->click();  // design, refill, sizes
  QCOMPARE(form4.ComboBox1->count(), 2);
  QCOMPARE(idle(), QString());
  form4.RadioButton2->click();
  form4.ComboBox1->setCurrentIndex(0);
  emit form4.ComboBox1->activated(0);  // sizes of a chosen drill
  QCOMPARE(idle(), QString());
  form4.Button2->click();  // drawing
  QCOMPARE(log->calls.back(), std::string("SendCommand"));
  QCOMPARE(idle(), QString());

  // The drill table, open and waiting for the user, after its read and after an edit.
  bool ran = false;
  QTimer::singleShot(0, &form2, [&] {
    QCOMPARE(form2.ADOQuery1->rowCount(), 2);
    QCOMPARE(idle(), QString());
    QVERIFY(form2.ADOQuery1->setData(form2.ADOQuery1->index(0, Column("масса_детали")), "0,2",
                                     Qt::EditRole));
    form2.NavigatorButton(TForm2::nbPost)->click();
    QCOMPARE(idle(), QString());
    form2.DBGrid1->setCurrentIndex(form2.ADOQuery1->index(1, 0));
    form2.NavigatorButton(TForm2::nbDelete)->click();
    QCOMPARE(form2.ADOQuery1->rowCount(), 1);
    QCOMPARE(idle(), QString());
    ran = true;
    form2.reject();
  });
  form2.exec();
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
