// The drawing window by keyboard (+, −, arrows, Home, Esc), the save
// dialog's format kept, the PNG resolution question, printing to a file
// named after the whole designation, and the status bar's fields.

#include "shell/DrawingView.h"
#include "shell/DrawingWindow.h"
#include "shell/MessageBoxes.h"
#include "shell/Settings.h"
#include "tests/support/SmallDrawing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace virdal;

namespace {

std::shared_ptr<const cad::Drawing> Small() {
  return std::make_shared<const cad::Drawing>(fixtures::SmallDrawing());
}

// A drawing window shown and active, the keyboard's focus in its view.
struct ActiveWindow {
  explicit ActiveWindow(const QString& title = QStringLiteral("000.000-02")) {
    w.resize(1000, 700);
    w.SetDrawing(Small(), QString(), title);
    w.show();
    QApplication::setActiveWindow(&w);
    ok = QTest::qWaitForWindowActive(&w);
    w.view()->setFocus();
  }
  QWidget* focused() const { return QApplication::focusWidget(); }
  DrawingWindow w;
  bool ok = false;
};

}  // namespace

TEST(DrawingWindowKeys, ZoomPanFitAndClose) {
  ActiveWindow a;
  ASSERT_TRUE(a.ok);
  DrawingView* v = a.w.view();
  ASSERT_EQ(a.focused(), v);
  const double fitted = v->zoom();
  const QPointF middle = QRectF(v->rect()).center();
  const QPointF atMiddle = v->SheetAt(middle);

  // + and − zoom about the middle of the view, = as + (the key without Shift).
  QTest::keyClick(a.focused(), Qt::Key_Plus);
  EXPECT_NEAR(v->zoom(), fitted * DrawingView::kZoomStep, 1e-9);
  EXPECT_NEAR(v->SheetAt(middle).x(), atMiddle.x(), 1e-6);
  QTest::keyClick(a.focused(), Qt::Key_Equal);
  EXPECT_NEAR(v->zoom(), fitted * DrawingView::kZoomStep * DrawingView::kZoomStep, 1e-9);
  QTest::keyClick(a.focused(), Qt::Key_Minus);
  QTest::keyClick(a.focused(), Qt::Key_Minus);
  EXPECT_NEAR(v->zoom(), fitted, 1e-9);

  // The arrows move the view over the sheet: Right shows what lies right.
  const struct {
    Qt::Key key;
    double dx, dy;  // the sign of the sheet point's move under the middle
  } arrows[] = {{Qt::Key_Right, 1, 0}, {Qt::Key_Left, -1, 0}, {Qt::Key_Up, 0, 1}, {Qt::Key_Down, 0, -1}};
  for (const auto& k : arrows) {
    const QPointF before = v->SheetAt(middle);
    QTest::keyClick(a.focused(), k.key);
    const QPointF after = v->SheetAt(middle);
    EXPECT_GT((after.x() - before.x()) * k.dx + (after.y() - before.y()) * k.dy, 1) << k.key;
    EXPECT_NEAR((after.x() - before.x()) * k.dy + (after.y() - before.y()) * k.dx, 0, 1e-6) << k.key;
  }
  QTest::keyClick(a.focused(), Qt::Key_Plus);
  QTest::keyClick(a.focused(), Qt::Key_Home);
  EXPECT_NEAR(v->zoom(), fitted, 1e-9);
  EXPECT_NEAR(v->SheetAt(middle).x(), atMiddle.x(), 1e-6);

  QTest::keyClick(a.focused(), Qt::Key_Escape);
  EXPECT_FALSE(a.w.isVisible());
}

TEST(DrawingWindowKeys, TheSaveDialogOffersTheFormatUsedLast) {
  QTemporaryDir dir;
  StoreSetting("DrawingsFolder", dir.path());
  ActiveWindow a;
  ASSERT_TRUE(a.ok);
  QString suggested;
  std::optional<DrawingWindow::SaveChoice> answer;
  DrawingWindow::SetSaveDialog([&](QWidget*, const QString& path, const QStringList&) {
    suggested = path;
    return answer;
  });
  const QStringList filters = DrawingWindow::SaveFilters();
  const auto ctrlS = [&] { QTest::keyClick(a.focused(), Qt::Key_S, Qt::ControlModifier); };
  ctrlS();  // the first save: DXF, in the folder the settings name
  EXPECT_EQ(suggested, QDir(dir.path()).filePath("000.000-02.dxf"));
  answer = DrawingWindow::SaveChoice{dir.filePath("лист"), filters[1]};
  ctrlS();
  EXPECT_TRUE(QFile::exists(dir.filePath("лист.pdf")));
  EXPECT_EQ(DrawingWindow::LastSaveFilter(), filters[1]);
  answer.reset();
  ctrlS();  // the next save offers PDF, where the last file went
  EXPECT_EQ(suggested, QDir(dir.path()).filePath("000.000-02.pdf"));
  // A later window, too (the format is a setting).
  ActiveWindow b(QStringLiteral("000.000-03"));
  QTest::keyClick(b.focused(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(suggested, QDir(dir.path()).filePath("000.000-03.pdf"));
  DrawingWindow::SetSaveDialog(nullptr);
}

// The resolution typed as a designer types it: 2400 is not cut to 240; it
// is brought down to the largest resolution with a note, the dialog open.
TEST(DrawingWindowKeys, PngResolutionTakesWholeNumbersAndSaysWhatItCannotTake) {
  QWidget parent;
  parent.show();
  struct Seen {
    int shownValue = 0;
    QString note;
    bool openAfterFirstOk = false;
    int titleRoom = 0;
  } seen;
  QTimer::singleShot(50, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    auto* box = dialog->findChild<QSpinBox*>("dpiBox");
    QWidget* keys = dialog->focusWidget() ? dialog->focusWidget() : box;
    seen.titleRoom = dialog->width() - dialog->fontMetrics().horizontalAdvance(dialog->windowTitle());
    QTest::keyClicks(keys, "2400");
    QTest::keyClick(keys, Qt::Key_Return);
    seen.shownValue = box->value();
    seen.note = dialog->findChild<QLabel*>("dpiNote")->text();
    seen.openAfterFirstOk = dialog->isVisible();
    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : box, Qt::Key_Return);
  });
  const std::optional<int> dpi = DrawingWindow::AskPngResolution(&parent, 150);
  EXPECT_TRUE(seen.openAfterFirstOk);
  EXPECT_EQ(seen.shownValue, 1200);
  EXPECT_TRUE(seen.note.contains("1200")) << seen.note.toStdString();
  EXPECT_EQ(dpi, std::optional<int>(1200));
  EXPECT_GE(seen.titleRoom, 150);

  // A resolution within the range is taken as typed.
  QTimer::singleShot(50, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_TRUE(dialog);
    QWidget* keys = dialog->focusWidget();
    ASSERT_TRUE(keys);
    QTest::keyClicks(keys, "600");
    QTest::keyClick(keys, Qt::Key_Return);
  });
  EXPECT_EQ(DrawingWindow::AskPngResolution(&parent, 150), std::optional<int>(600));
}

TEST(DrawingWindowKeys, PrintToFileIsNamedAfterTheDesignationAndTold) {
  QTemporaryDir dir;
  ActiveWindow a(QStringLiteral("000.000-02"));
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.w.PrintDocumentName(), QString("000.000-02.pdf"));
  std::vector<QString> told;
  SetMessageHandler([&](const MessageRequest& r) {
    told.push_back(r.text);
    return QMessageBox::Ok;
  });
  QString docName;
  const QString file = dir.filePath("000.000-02.pdf");
  DrawingWindow::SetPrintDialog([&](QWidget*, QPrinter& printer) {
    docName = printer.docName();
    printer.setOutputFileName(file);  // «Печать в файл» chosen in the dialog
    return true;
  });
  QTest::keyClick(a.focused(), Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(docName, QString("000.000-02.pdf"));
  EXPECT_TRUE(QFile::exists(file));
  EXPECT_TRUE(a.w.statusBar()->currentMessage().contains(QDir::toNativeSeparators(file)))
      << a.w.statusBar()->currentMessage().toStdString();
  // No printer in the system: said before the dialog, which can still print to a file.
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].startsWith("Принтер не найден")) << told[0].toStdString();
  } else {
    EXPECT_TRUE(told.empty());
  }
  DrawingWindow::SetPrintDialog(nullptr);
  SetMessageHandler(nullptr);
}

// The cursor's place and the note about the engine's messages are fields of
// their own: a message in the status bar hides neither.
TEST(DrawingWindowKeys, StatusBarFieldsStayApart) {
  DrawingWindow w;
  w.resize(1000, 700);
  w.SetDrawing(Small(), QStringLiteral("первое\nвторое"), QStringLiteral("000.000-01"));
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  auto* note = w.findChild<QLabel*>("noteLabel");
  auto* cursor = w.findChild<QLabel*>("cursorLabel");
  ASSERT_TRUE(note && cursor);
  EXPECT_EQ(note->text(), QString("Сообщений движка о сценарии: 2 (Вид → Сообщения)"));
  QTest::mouseMove(w.view(), QPoint(300, 200));
  EXPECT_TRUE(cursor->text().startsWith("X ")) << cursor->text().toStdString();
  EXPECT_FALSE(note->geometry().intersects(cursor->geometry()));
  w.statusBar()->showMessage("Сохранено: x");
  EXPECT_TRUE(cursor->isVisible());
}
