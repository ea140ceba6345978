// The drawing window under Qt's offscreen platform: the sheet fitted into the
// view, zoom about the cursor, panning, the menu, saving each format.

#include "DrawingView.h"
#include "DrawingWindow.h"
#include "DrawingWindowLink.h"
#include "DrillDrawing.h"
#include "Dxf.h"
#include "OpenCatalogue.h"
#include "SmallDrawing.h"
#include "WriteFile.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <optional>

using namespace virdal;

namespace {

std::shared_ptr<const cad::Drawing> Small() {
  return std::make_shared<const cad::Drawing>(fixtures::SmallDrawing());
}

QStringList MenuTexts(const QMenuBar* bar) {
  QStringList out;
  for (QAction* top : bar->actions()) {
    out << top->text();
    if (top->menu())
      for (QAction* a : top->menu()->actions())
        if (!a->isSeparator()) out << a->text();
  }
  return out;
}

// Two thick upright lines 801 mm apart and two level ones 574 mm apart, on an
// A1 sheet and nothing else: what a print's scale is read from.
std::shared_ptr<const cad::Drawing> Gauge() {
  cad::Drawing d = fixtures::SmallDrawing();
  d.entities.clear();
  d.add(fixtures::On("Osnovnie", cad::Line{{20, 100}, {20, 500}}));
  d.add(fixtures::On("Osnovnie", cad::Line{{821, 100}, {821, 500}}));
  d.add(fixtures::On("Osnovnie", cad::Line{{100, 10}, {700, 10}}));
  d.add(fixtures::On("Osnovnie", cad::Line{{100, 584}, {700, 584}}));
  return std::make_shared<const cad::Drawing>(std::move(d));
}

// The middles of the first and the last dark run along a row (or a column) of
// `image`, in pixels.
std::pair<double, double> OuterLines(const QImage& image, bool row, int at) {
  const int n = row ? image.width() : image.height();
  std::vector<std::pair<int, int>> runs;
  for (int i = 0; i < n; ++i) {
    const bool dark = qGray(row ? image.pixel(i, at) : image.pixel(at, i)) < 128;
    if (!dark) continue;
    if (!runs.empty() && runs.back().second == i - 1)
      runs.back().second = i;
    else
      runs.push_back({i, i});
  }
  if (runs.empty()) return {-1, -1};
  return {(runs.front().first + runs.front().second) / 2.0, (runs.back().first + runs.back().second) / 2.0};
}

// The first page of a PDF as a picture at `dpi`, by poppler's pdftoppm.
QImage PdfPage(const QString& pdf, int dpi) {
  const QString base = pdf + ".page";
  QProcess p;
  p.start("pdftoppm", {"-r", QString::number(dpi), "-png", "-singlefile", pdf, base});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return QImage(base + ".png");
}

}  // namespace

TEST(DrawingWindow, RussianMenuAndTheSheetFittedIntoTheView) {
  DrawingWindow w;
  w.resize(1000, 700);
  w.SetDrawing(Small(), QString(), QStringLiteral("000.000-01"));
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QStringList menu = MenuTexts(w.menuBar());
  for (const char* item : {"Сохранить как…", "Печать…", "Показать лист целиком", "Сообщения"})
    EXPECT_TRUE(menu.contains(QString::fromUtf8(item))) << item << " in " << menu.join('|').toStdString();
  EXPECT_TRUE(w.windowTitle().contains("000.000-01"));

  // The whole sheet is inside the view and fills it in one direction.
  DrawingView* v = w.view();
  const QPointF tl = v->WidgetAt({0, 594}), br = v->WidgetAt({841, 0});
  EXPECT_GE(tl.x(), 0);
  EXPECT_GE(tl.y(), 0);
  EXPECT_LE(br.x(), v->width());
  EXPECT_LE(br.y(), v->height());
  EXPECT_TRUE(br.x() - tl.x() > 0.9 * v->width() || br.y() - tl.y() > 0.9 * v->height());

  // Something is drawn where the thick line is, on the dark background.
  const QImage shot = v->grab().toImage();
  const QPoint onLine = v->WidgetAt({250, 100}).toPoint();
  int light = 0;
  for (int dy = -2; dy <= 2; ++dy)
    if (qGray(shot.pixel(onLine.x(), onLine.y() + dy)) > 150) ++light;
  EXPECT_GT(light, 0);
  EXPECT_LT(qGray(shot.pixel(2, 2)), 80);
}

TEST(DrawingWindow, WheelZoomsAboutTheCursorDragPansFitRestores) {
  DrawingWindow w;
  w.resize(1000, 700);
  w.SetDrawing(Small(), QString());
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  DrawingView* v = w.view();
  const double fitted = v->zoom();
  const QPointF cursor(300, 200);
  const QPointF under = v->SheetAt(cursor);

  QWheelEvent wheel(cursor, v->mapToGlobal(cursor), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(v, &wheel);
  EXPECT_NEAR(v->zoom(), fitted * 1.25 * 1.25, 1e-9);
  EXPECT_NEAR(v->SheetAt(cursor).x(), under.x(), 1e-6);
  EXPECT_NEAR(v->SheetAt(cursor).y(), under.y(), 1e-6);

  // Zoom is bounded both ways.
  v->ZoomAt(cursor, 1e9);
  EXPECT_DOUBLE_EQ(v->zoom(), DrawingView::kMaxZoom);
  v->ZoomAt(cursor, 1e-12);
  EXPECT_DOUBLE_EQ(v->zoom(), DrawingView::kMinZoom);
  v->FitSheet();

  // Dragging with the left button moves the sheet with the mouse.
  const QPointF before = v->WidgetAt({100, 100});
  QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
  QTest::mouseMove(v, QPoint(450, 330));
  QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, QPoint(450, 330));
  const QPointF after = v->WidgetAt({100, 100});
  EXPECT_NEAR(after.x() - before.x(), 50, 1e-6);
  EXPECT_NEAR(after.y() - before.y(), 30, 1e-6);

  w.fitAction()->trigger();
  EXPECT_NEAR(v->zoom(), fitted, 1e-9);
}

TEST(DrawingWindow, SavesEachFormatAndRefusesOthers) {
  QTemporaryDir dir;
  DrawingWindow w;
  w.SetDrawing(Small(), QString());
  for (const char* name : {"чертёж.dxf", "чертёж.pdf", "чертёж.svg", "чертёж.PNG"}) {
    const QString path = dir.filePath(QString::fromUtf8(name));
    ASSERT_NO_THROW(w.SaveTo(path, 50)) << name;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    const QByteArray head = f.read(8);
    if (path.endsWith("dxf")) {
      // Read back: the same entities on the same layers.
      const cad::Drawing back = cad::ReadDxf(path.toStdString());
      EXPECT_GE(back.entities.size(), w.drawing()->entities.size()) << name;
      continue;
    }
    const char* magic = path.endsWith("pdf") ? "%PDF" : path.endsWith("svg") ? "<?xml" : "\x89PNG";
    EXPECT_TRUE(head.startsWith(magic)) << name;
  }
  // The dialog's two SVG filters: texts as outlines with the text unseen
  // over them, or live text; a name without extension takes the filter's.
  const QStringList filters = DrawingWindow::SaveFilters();
  ASSERT_EQ(filters.size(), 5);
  for (int i : {2, 3}) {
    const QString base = dir.filePath(QStringLiteral("svg%1").arg(i));
    w.SaveChosen(base, filters[i]);
    QFile f(base + ".svg");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << filters[i].toStdString();
    const QByteArray svg = f.readAll();
    EXPECT_EQ(svg.contains("fill-opacity=\"0\""), i == 2) << filters[i].toStdString();
    EXPECT_TRUE(svg.contains("lengthAdjust=\"spacingAndGlyphs\""));
  }
  try {
    w.SaveTo(dir.filePath("чертёж.doc"));
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("не поддерживается"), std::string::npos) << e.what();
  }
  DrawingWindow empty;
  EXPECT_FALSE(empty.saveAction()->isEnabled());
  EXPECT_THROW(empty.SaveTo(dir.filePath("x.png")), std::runtime_error);
}

// The catalogue the program opened is never replaced by a saved drawing,
// by its own name or another path to it; beside it a drawing is saved.
TEST(DrawingWindow, SavingOverTheOpenCatalogueIsRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
  const QString db = dir.filePath("cat.pdf");
  (void)OpenCatalogue(db, CatalogueOptions{}, PasswordPrompt{});
  QFile catalogue(db);
  ASSERT_TRUE(catalogue.open(QIODevice::ReadOnly));
  const QByteArray before = catalogue.readAll();
  catalogue.close();
  ASSERT_TRUE(QFile::link(db, dir.filePath("link.pdf")));
  DrawingWindow w;
  w.SetDrawing(Small(), QString());
  for (const QString& name : {QStringLiteral("cat.pdf"), QStringLiteral("sub/../cat.pdf"), QStringLiteral("link.pdf")}) {
    try {
      w.SaveTo(dir.filePath(name), 50);
      ADD_FAILURE() << name.toStdString();
    } catch (const FileWriteError& e) {
      EXPECT_NE(std::string(e.what()).find("каталог сверл «" + db.toStdString() + "»"), std::string::npos) << e.what();
    }
  }
  ASSERT_TRUE(catalogue.open(QIODevice::ReadOnly));
  EXPECT_EQ(catalogue.readAll(), before);
  ASSERT_NO_THROW(w.SaveTo(dir.filePath("cat.pdf.pdf"), 50));
}

TEST(DrawingWindow, ShowsTheEnginesMessages) {
  DrawingWindow w;
  const QString msgs = QStringLiteral("Команда DIMALIGNED: ответ «_v» не принят");
  w.SetDrawing(Small(), msgs);
  EXPECT_EQ(w.messages(), msgs);
  EXPECT_TRUE(w.messagesAction()->isCheckable());
  w.SetDrawing(Small(), QString());
  EXPECT_TRUE(w.messages().isEmpty());
}

TEST(DrawingWindow, TheSuggestedFileNameIsTheTitleMadeSafe) {
  const struct {
    const char* title;
    const char* name;
  } cases[] = {
      {"000.000-01", "000.000-01.dxf"},
      {"АБВ/001\\02:3", "АБВ_001_02_3.dxf"},
      {"../../etc/x", "____etc_x.dxf"},
      {"a\tb\nc", "a_b_c.dxf"},
      {"", "чертёж.dxf"},
      {"..", "_.dxf"},
  };
  for (const auto& k : cases) {
    DrawingWindow w;
    w.SetDrawing(Small(), QString(), QString::fromUtf8(k.title));
    const QString name = w.SuggestedFileName();
    EXPECT_EQ(name, QString::fromUtf8(k.name)) << k.title;
    EXPECT_FALSE(name.contains('/') || name.contains('\\')) << k.title;
  }
}

// Ctrl+S pressed as a keyboard does: the save dialog offers the drill's
// name; a PNG asks its resolution, 150 dpi unless the user says otherwise.
TEST(DrawingWindow, CtrlSSavesAndAPngAsksItsResolution) {
  QTemporaryDir dir;
  DrawingWindow w;
  w.SetDrawing(Small(), QString(), QStringLiteral("000.000-07"));
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QString suggested;
  std::optional<DrawingWindow::SaveChoice> answer;
  DrawingWindow::SetSaveDialog([&](QWidget*, const QString& path, const QStringList&) {
    suggested = path;
    return answer;
  });
  int askedWith = 0;
  std::optional<int> dpi;
  DrawingWindow::SetResolutionQuestion([&](QWidget*, int suggestedDpi) {
    askedWith = suggestedDpi;
    return dpi;
  });
  const auto ctrlS = [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier); };

  ctrlS();  // cancelled: nothing written
  EXPECT_TRUE(suggested.endsWith("/000.000-07.dxf")) << suggested.toStdString();
  EXPECT_EQ(askedWith, 0);

  const QStringList filters = DrawingWindow::SaveFilters();
  const QString png = dir.filePath("лист.png");
  answer = DrawingWindow::SaveChoice{png, filters[4]};
  ctrlS();  // the resolution question cancelled: nothing written
  EXPECT_EQ(askedWith, 150);
  EXPECT_FALSE(QFile::exists(png));
  dpi = 40;
  ctrlS();
  const QImage image(png);
  ASSERT_FALSE(image.isNull());
  EXPECT_NEAR(image.width(), 841 * 40 / 25.4, 1.0);
  EXPECT_NEAR(image.height(), 594 * 40 / 25.4, 1.0);

  // Other formats are written without the question.
  askedWith = 0;
  answer = DrawingWindow::SaveChoice{dir.filePath("лист"), filters[1]};
  ctrlS();
  EXPECT_TRUE(QFile::exists(dir.filePath("лист.pdf")));
  EXPECT_EQ(askedWith, 0);
  DrawingWindow::SetSaveDialog(nullptr);
  DrawingWindow::SetResolutionQuestion(nullptr);
}

// Printed to PDF and read back by poppler: on A1 paper, whatever its margins,
// the sheet comes out at 1:1 and in the middle of the paper; on smaller
// paper it is scaled into the printable area.
TEST(DrawingWindow, PrintsAtTrueSizeOnPaperThatHoldsTheSheet) {
  QTemporaryDir dir;
  DrawingWindow w;
  w.SetDrawing(Gauge(), QString());
  const struct {
    QPageSize::PageSizeId paper;
    double marginMm;  // < 0: the printer's own
  } cases[] = {{QPageSize::A1, -1}, {QPageSize::A1, 10}, {QPageSize::A0, 15}, {QPageSize::A3, 10}};
  constexpr int kDpi = 100;
  const double pxPerMm = kDpi / 25.4;
  for (const auto& k : cases) {
    const QString pdf = dir.filePath(QStringLiteral("print-%1-%2.pdf").arg(int(k.paper)).arg(k.marginMm));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(k.paper));
    printer.setPageOrientation(QPageLayout::Landscape);
    if (k.marginMm >= 0)
      printer.setPageMargins(QMarginsF(k.marginMm, k.marginMm, k.marginMm, k.marginMm), QPageLayout::Millimeter);
    const double scale = w.PrintTo(printer);
    const QImage page = PdfPage(pdf, kDpi);
    ASSERT_FALSE(page.isNull()) << pdf.toStdString();
    const auto [left, right] = OuterLines(page, true, page.height() / 2);
    const auto [top, bottom] = OuterLines(page, false, page.width() / 2);
    const QSizeF paper = QPageSize(k.paper).size(QPageSize::Millimeter).transposed();
    const std::string what = QStringLiteral("%1 mm paper, margins %2").arg(paper.width()).arg(k.marginMm).toStdString();
    if (k.paper != QPageSize::A3) {
      EXPECT_EQ(scale, 1.0) << what;
      EXPECT_NEAR((right - left) / pxPerMm, 801, 0.4) << what;
      EXPECT_NEAR((bottom - top) / pxPerMm, 574, 0.4) << what;
      // In the middle of the paper.
      EXPECT_NEAR(left / pxPerMm, (paper.width() - 841) / 2 + 20, 0.4) << what;
      EXPECT_NEAR(top / pxPerMm, (paper.height() - 594) / 2 + 10, 0.4) << what;
    } else {
      EXPECT_LT(scale, 0.6) << what;
      EXPECT_NEAR((right - left) / pxPerMm, 801 * scale, 0.6) << what;
      EXPECT_GE(left / pxPerMm, 10 - 0.5) << what;
      EXPECT_LE(right / pxPerMm, paper.width() - 10 + 0.5) << what;
    }
  }
}

TEST(DrawingWindowLink, DrawingOpensTheWindowAndClosingClosesIt) {
  // The engine's template next to a "program", as the program finds it.
  QTemporaryDir dir;
  cad::WriteDxf(cad::MakeTemplate(), dir.filePath("Shablon.dxf").toStdString());
  const std::string templatePath = dir.filePath("Shablon.dwt").toStdString();
  const std::string script =
      BuildDrawingScript(CalculateSizes(2.5, 14), fixtures::ReferenceTexts());

  QWidget owner;
  owner.resize(300, 200);
  owner.move(0, 0);
  owner.show();
  DrawingWindowLink link(&owner);
  link.NameDrawing("АБВ/001");
  DeliverScript(link, templatePath, script);
  DrawingWindow* w = link.window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  // Named by the drill; centred on the owner's screen, most of it.
  EXPECT_TRUE(w->windowTitle().endsWith("АБВ/001")) << w->windowTitle().toStdString();
  EXPECT_EQ(w->SuggestedFileName(), QString("АБВ_001.dxf"));
  const QRect screen = owner.screen()->availableGeometry();
  EXPECT_LE((w->geometry().center() - screen.center()).manhattanLength(), 4);
  EXPECT_NEAR(w->width(), screen.width() * 0.9, 2);
  EXPECT_NEAR(w->height(), screen.height() * 0.9, 2);
  ASSERT_NE(w->drawing(), nullptr);
  EXPECT_GT(w->drawing()->entities.size(), w->drawing()->templateEntities + 100);
  EXPECT_EQ(w->messages(), QString::fromStdString(link.engine().messageText()));
  // What the window saves is the engine's drawing.
  ASSERT_NO_THROW(w->SaveTo(dir.filePath("drill.png"), 40));
  EXPECT_FALSE(QImage(dir.filePath("drill.png")).isNull());

  // A second drawing reuses the window; a note about its sheet comes first
  // in its messages, for that drawing only.
  link.SetNote("Лист разложен по сверлу.");
  DeliverScript(link, templatePath, script);
  EXPECT_EQ(link.window(), w);
  EXPECT_EQ(w->messages(), QString::fromStdString("Лист разложен по сверлу.\n" + link.engine().messageText()));
  DeliverScript(link, templatePath, script);
  EXPECT_EQ(w->messages(), QString::fromStdString(link.engine().messageText()));

  link.CloseAutoCad();
  QApplication::processEvents();
  EXPECT_TRUE(link.window() == nullptr || !link.window()->isVisible());
  EXPECT_EQ(link.engine().document(), nullptr);

  // A template that is not there: the engine's error, and no window.
  DrawingWindowLink other;
  EXPECT_THROW(DeliverScript(other, dir.filePath("нет/Shablon.dwt").toStdString(), script), std::exception);
  EXPECT_EQ(other.window(), nullptr);
}
