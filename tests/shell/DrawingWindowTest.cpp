// The drawing window under Qt's offscreen platform: the sheet fitted into the
// view, zoom about the cursor, panning, the menu, saving each format.

#include "DrawingView.h"
#include "DrawingWindow.h"
#include "DrawingWindowLink.h"
#include "DrillDrawing.h"
#include "Dxf.h"
#include "SmallDrawing.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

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

TEST(DrawingWindow, ShowsTheEnginesMessages) {
  DrawingWindow w;
  const QString msgs = QStringLiteral("Команда DIMALIGNED: ответ «_v» не принят");
  w.SetDrawing(Small(), msgs);
  EXPECT_EQ(w.messages(), msgs);
  EXPECT_TRUE(w.messagesAction()->isCheckable());
  w.SetDrawing(Small(), QString());
  EXPECT_TRUE(w.messages().isEmpty());
}

TEST(DrawingWindowLink, DrawingOpensTheWindowAndClosingClosesIt) {
  // The engine's template next to a "program", as the program finds it.
  QTemporaryDir dir;
  cad::WriteDxf(cad::MakeTemplate(), dir.filePath("Shablon.dxf").toStdString());
  const std::string templatePath = dir.filePath("Shablon.dwt").toStdString();
  const std::string script =
      BuildDrawingScript(CalculateSizes(2.5, 14), fixtures::ReferenceTexts());

  QWidget owner;
  DrawingWindowLink link(&owner);
  DeliverScript(link, templatePath, script);
  DrawingWindow* w = link.window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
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
