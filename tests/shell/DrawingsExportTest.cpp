// «Каталог → Чертежи сверл…»: the dialog, the drawings of the drills asked
// for in a folder or one PDF album (read back by poppler), a drill that fails
// named while the rest are drawn, and a cancel from the progress dialog.

#include "shell/DesignWindow.h"
#include "shell/DrawingsExport.h"
#include "tests/shell/ShellTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cmath>

using namespace virdal;
using namespace virdal::test;

namespace {

std::unique_ptr<DesignWindow> ShownDesignWindow() {
  auto form = std::make_unique<DesignWindow>();
  form->show();
  QCoreApplication::processEvents();
  return form;
}

// The answer of the export dialog for the next «Чертежи сверл…».
struct ExportAnswer {
  explicit ExportAnswer(std::optional<DrawingsExportRequest> answer) {
    DesignWindow::SetDrawingsExportChooser(
        [this, answer](QWidget*, const DrawingsExportRequest& offered) {
          suggested = offered;
          return answer;
        });
  }
  ~ExportAnswer() { DesignWindow::SetDrawingsExportChooser(nullptr); }
  DrawingsExportRequest suggested;
};

QAction* DrawingsAction(DesignWindow& w) { return w.findChild<QAction*>("drawingsAction"); }

QStringList FilesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

int PdfPages(const QString& pdf) {
  QProcess p;
  p.start("pdfinfo", {pdf});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return -1;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
    if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
  return -1;
}

}  // namespace

class DrawingsExportTest : public QObject {
  Q_OBJECT
 private slots:
  void dialogAsksWhichDrillsAndWhere();
  void drawsTheDrillsAskedForIntoAFolderOrAnAlbum();
  void aFailingDrillIsNamedAndTheRestAreDrawn();
  void cancelStopsTheBatch();
};

void DrawingsExportTest::dialogAsksWhichDrillsAndWhere() {
  MessageRecorder rec;
  DrawingsExportRequest offered;
  offered.all = false;
  offered.ids = "7";
  offered.folder = "/tmp/чертежи";
  offered.albumPath = "/tmp/альбом.pdf";
  DrawingsExportDialog d(offered);
  QCOMPARE(d.windowTitle(), QString("Чертежи сверл"));
  QVERIFY(d.idsButton()->isChecked() && d.idsEdit()->isEnabled());
  QCOMPARE(d.idsEdit()->text(), QString("7"));
  QVERIFY(d.folderButton()->isChecked() && !d.albumEdit()->isEnabled());
  // The resolution is asked only for PNG.
  QVERIFY(!d.dpiBox()->isEnabled());
  d.formatList()->setCurrentText("PNG");
  QVERIFY(d.dpiBox()->isEnabled());
  QCOMPARE(d.dpiBox()->value(), 150);

  // A wrong id list or an empty place keeps the dialog open, with its message.
  d.show();
  const struct {
    const char* ids;
    const char* folder;
    const char* message;
  } wrong[] = {{"1-x", "/tmp/ч", "«1-x»"}, {"", "/tmp/ч", "id сверл"}, {"3,1-2", "", "папку"}};
  for (const auto& k : wrong) {
    rec.clear();
    d.idsEdit()->setText(QString::fromUtf8(k.ids));
    d.folderEdit()->setText(QString::fromUtf8(k.folder));
    d.drawButton()->click();
    QVERIFY(d.isVisible());
    QCOMPARE(rec.messages.size(), size_t(1));
    QVERIFY2(rec.messages[0].text.contains(QString::fromUtf8(k.message)), qPrintable(rec.messages[0].text));
  }
  d.albumButton()->click();
  d.albumEdit()->setText("/tmp/альбом.doc");
  rec.clear();
  d.drawButton()->click();
  QVERIFY(d.isVisible() && rec.messages.size() == 1);

  d.allButton()->click();
  d.albumEdit()->setText("/tmp/альбом.pdf");
  d.drawButton()->click();
  QVERIFY(!d.isVisible());
  QCOMPARE(d.result(), int(QDialog::Accepted));
  const DrawingsExportRequest r = d.request();
  QVERIFY(r.all && r.album);
  QCOMPARE(r.albumPath, QString("/tmp/альбом.pdf"));
  QCOMPARE(r.format, DrawingFormat::Png);
}

void DrawingsExportTest::drawsTheDrillsAskedForIntoAFolderOrAnAlbum() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}, {3, 20}, {10, 50}});
  // Two drills of one designation, and one with path separators in it.
  cat.exec("DROP INDEX \"Детали_обозначение\"");  // as in a catalogue made before it
  cat.exec(QString("UPDATE \"Детали\" SET \"обозначение_детали\"='000.000-01' WHERE id=%1").arg(ids[1]));
  cat.exec(QString("UPDATE \"Детали\" SET \"обозначение_детали\"='../АБВ/3' WHERE id=%1").arg(ids[2]));
  QTemporaryDir dir;
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  QVERIFY(DrawingsAction(*f));
  QCOMPARE(DrawingsAction(*f)->text(), QString("&Чертежи сверл…"));
  // The open gave the catalogue its designation index back, a plain one, and said why.
  QTRY_COMPARE(rec.messages.size(), size_t(1));
  QVERIFY2(rec.messages[0].text.contains("есть сверла с одним обозначением: «000.000-01»"),
           qPrintable(rec.messages[0].text));
  rec.clear();

  // The chosen drills, one file each, named by their designations.
  DrawingsExportRequest folder;
  folder.all = false;
  folder.ids = QString("%1-%2").arg(ids[0]).arg(ids[1]);
  folder.folder = dir.filePath("чертежи/dxf");
  folder.format = DrawingFormat::Dxf;
  {
    const ExportAnswer answer(folder);
    DrawingsAction(*f)->trigger();
  }
  const QStringList dxf = {QString("000.000-01-id%1.dxf").arg(ids[0]), QString("000.000-01-id%1.dxf").arg(ids[1])};
  QCOMPARE(FilesIn(folder.folder), dxf);
  QCOMPARE(rec.messages.size(), size_t(1));
  QCOMPARE(rec.messages[0].kind, MessageKind::Information);
  QVERIFY2(rec.messages[0].text.contains(": 2.") &&
               rec.messages[0].text.contains(QDir::toNativeSeparators(QFileInfo(folder.folder).absoluteFilePath())),
           qPrintable(rec.messages[0].text));

  // All of them as PNG files at the resolution asked for; nothing outside the folder.
  DrawingsExportRequest png = folder;
  png.all = true;
  png.folder = dir.filePath("png");
  png.format = DrawingFormat::Png;
  png.dpi = 20;
  rec.clear();
  {
    const ExportAnswer answer(png);
    DrawingsAction(*f)->trigger();
  }
  QCOMPARE(FilesIn(png.folder).size(), 3);
  QVERIFY2(FilesIn(png.folder).contains("__АБВ_3.png"), qPrintable(FilesIn(png.folder).join(" ")));
  QVERIFY(std::abs(QImage(QDir(png.folder).filePath("__АБВ_3.png")).width() - 841 * 20 / 25.4) <= 1);
  QCOMPARE(FilesIn(dir.path()), QStringList());

  // One album: a page for each drill.
  DrawingsExportRequest album;
  album.album = true;
  album.albumPath = dir.filePath("альбом.pdf");
  rec.clear();
  {
    const ExportAnswer answer(album);
    DrawingsAction(*f)->trigger();
  }
  QCOMPARE(PdfPages(album.albumPath), 3);
  QCOMPARE(rec.messages.size(), size_t(1));
  QVERIFY2(rec.messages[0].text.contains("листов 3"), qPrintable(rec.messages[0].text));

  // The next time the dialog offers what was asked for last; cancelled, nothing happens.
  rec.clear();
  {
    const ExportAnswer answer(std::nullopt);
    DrawingsAction(*f)->trigger();
    QVERIFY(answer.suggested.album);
    QCOMPARE(answer.suggested.albumPath, album.albumPath);
  }
  QVERIFY(rec.messages.empty());
}

void DrawingsExportTest::aFailingDrillIsNamedAndTheRestAreDrawn() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}, {3, 20}, {10, 50}});
  cat.exec(QString("DELETE FROM \"Размеры\" WHERE id=%1").arg(ids[1]));
  QTemporaryDir dir;
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  const DesignControls c(*f);
  // A drill chosen in the list is offered.
  c.earlierDrill->click();
  ChooseListed(*f, 2);
  DrawingsExportRequest request;
  request.folder = dir.filePath("svg");
  request.format = DrawingFormat::Svg;
  {
    const ExportAnswer answer(request);
    DrawingsAction(*f)->trigger();
    QVERIFY(!answer.suggested.all);
    QCOMPARE(answer.suggested.ids, QString::number(ids[2]));
  }
  QCOMPARE(FilesIn(request.folder), (QStringList{"000.000-01.svg", "000.000-03.svg"}));
  QCOMPARE(rec.messages.size(), size_t(1));
  const QString& text = rec.messages[0].text;
  QVERIFY2(text.contains(": 2.") && text.contains("Не удалось начертить: 1") &&
               text.contains(QString("id=%1 «000.000-02»").arg(ids[1])),
           qPrintable(text));

  // Nothing to draw at all: the error box, and the window goes on.
  rec.clear();
  request.all = false;
  request.ids = "900-950";
  {
    const ExportAnswer answer(request);
    DrawingsAction(*f)->trigger();
  }
  QCOMPARE(rec.messages.size(), size_t(1));
  QCOMPARE(rec.messages[0].kind, MessageKind::Error);
  QVERIFY2(rec.messages[0].text.contains("900"), qPrintable(rec.messages[0].text));
  QVERIFY(QApplication::overrideCursor() == nullptr);
}

// «Отмена» in the progress dialog as soon as it shows: the folder keeps the
// drawings made by then, fewer than asked for; an album is not written.
void DrawingsExportTest::cancelStopsTheBatch() {
  TempCatalogue cat;
  const int drills = 3 * QThread::idealThreadCount() + 6;
  cat.design(std::vector<std::pair<double, double>>(size_t(drills), {2.5, 14}));
  QTemporaryDir dir;
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  QTimer canceller;
  int cancels = 0;
  QObject::connect(&canceller, &QTimer::timeout, f.get(), [&] {
    if (auto* p = f->findChild<QProgressDialog*>("drawingsProgress"); p && p->isVisible() && !p->wasCanceled()) {
      QVERIFY(p->findChild<QPushButton*>());
      p->cancel();
      ++cancels;
    }
  });
  canceller.start(0);

  DrawingsExportRequest request;
  request.folder = dir.filePath("pdf");
  request.format = DrawingFormat::Pdf;
  {
    const ExportAnswer answer(request);
    DrawingsAction(*f)->trigger();
  }
  QCOMPARE(cancels, 1);
  const int written = int(FilesIn(request.folder).size());
  QVERIFY2(written < drills, qPrintable(QString("%1 of %2").arg(written).arg(drills)));
  QCOMPARE(rec.messages.size(), size_t(1));
  QVERIFY2(rec.messages[0].text.startsWith("Вычерчивание остановлено") &&
               rec.messages[0].text.contains(QString(": %1 из %2.").arg(written).arg(drills)),
           qPrintable(rec.messages[0].text));

  DrawingsExportRequest album;
  album.album = true;
  album.albumPath = dir.filePath("альбом.pdf");
  rec.clear();
  {
    const ExportAnswer answer(album);
    DrawingsAction(*f)->trigger();
  }
  QCOMPARE(cancels, 2);
  QVERIFY(!QFileInfo::exists(album.albumPath));
  QCOMPARE(rec.messages.size(), size_t(1));
  QVERIFY2(rec.messages[0].text.contains("не записан"), qPrintable(rec.messages[0].text));
  QVERIFY(QApplication::overrideCursor() == nullptr);
}

int RunDrawingsExportTests(int argc, char** argv) {
  DrawingsExportTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "DrawingsExportTest.moc"
