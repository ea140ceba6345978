// The design window: its states and enabling rules, the input checks, the
// drill list, a new drill reaching the catalogue, drawing through a CAD link.

#include "shell/CadLinkFactory.h"
#include "shell/DrawingWindow.h"
#include "shell/DrawingWindowLink.h"
#include "cad/Dxf.h"
#include "cad/Template.h"
#include "shell/Settings.h"
#include "tests/shell/ShellTestSupport.h"
#include "app/DrawDrill.h"
#include "shell/DesignWindow.h"

#include "shell/Settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProgressDialog>
#include <QTimer>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QAction>
#include <QMenu>

using namespace virdal;
using namespace virdal::test;

namespace {

// The window after its first activation.
std::unique_ptr<DesignWindow> ShownDesignWindow() {
  auto form = std::make_unique<DesignWindow>();
  form->show();
  QCoreApplication::processEvents();
  return form;
}

struct Enabled {
  bool edits, list, calculate, draw, closeCad;
};

void CheckEnabled(DesignWindow& f, Enabled e) {
  const DesignControls c(f);
  QCOMPARE(c.diameter->isEnabled(), e.edits);
  QCOMPARE(c.depth->isEnabled(), e.edits);
  QCOMPARE(c.drillList->isEnabled(), e.list);
  QCOMPARE(c.calculate->isEnabled(), e.calculate);
  QCOMPARE(c.draw->isEnabled(), e.draw);
  QCOMPARE(c.closeCad->isEnabled(), e.closeCad);
  // The menu items follow their buttons throughout.
  QCOMPARE(c.calculateAction->isEnabled(), e.calculate);
  QCOMPARE(c.drawAction->isEnabled(), e.draw);
  QVERIFY(c.drillTableAction->isEnabled() && c.helpMenu->isEnabled() && c.aboutAction->isEnabled() &&
          c.exitAction->isEnabled());
}

// Types `text` as a keyboard does: each key goes to the widget that has the
// focus at that moment.
void TypeKeys(const QString& text) {
  for (const QChar c : text) {
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    if (c.unicode() < 0x80) {
      QTest::keyClick(focused, char(c.unicode()));
    } else {  // a key of the Russian layout
      QTest::sendKeyEvent(QTest::Press, focused, Qt::Key_unknown, QString(c), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, focused, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

QStringList LabelTexts(const DesignWindow& f) {
  QStringList t;
  for (int n = 1; n <= 14; ++n) t << f.sizeLabel(n)->text();
  return t;
}

const QStringList kDrill25x14 = {"2,5", "28", "14,74", "84", "7,5", "1,29", "1,29",
                                 "1,29", "4",  "90",    "20", "60",  "0,54", "0,54"};

}  // namespace

class DesignWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void startsInNoModeWithTheListFilled();
  void modeChangesFollowTheStateTable();
  void inputMessagesAndStoredValues_data();
  void inputMessagesAndStoredValues();
  void leavingAnEditByFocusReadsIt();
  void drillListChoiceAndTyping();
  void longListIsReadAsShown();
  void arrowKeysIntoTheEarlierModeMoveTheFocusIntoTheList();
  void storedDrillShowsNoStaleHole();
  void pictureKeepsItsProportionsAndTheLabelsTheirPlaces();
  void newCatalogueIsToldWithItsFullPath();
  void repairedViewIsToldOnce();
  void networkShareIsWarnedOncePerOpen();
  void listEntryWithoutIdFails();
  void drillWithoutSizesIsShownAndNotDrawn();
  void newDrillReachesTheCatalogue();
  void savedDrillIsToldAndAnEqualOneOffered();
  void findBesideTheListChoosesWhatItFinds();
  void refusedSizesAreNeverCalculated();
  void holesOutsideTheDrawingsRangeAskFirst();
  void drawingEnablesCloseOnlyOnSuccess();
  void drawingTellsHowTheSheetIsLaidOut();
  void exitAsksAndEndsOnlyOnYes();
  void unopenableCatalogueLeavesTheWindowUsable();
  void importOfALegacyCatalogue();
};

void DesignWindowTest::startsInNoModeWithTheListFilled() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}, {3, 20}});
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  const DesignControls c(*f);
  QVERIFY(rec.messages.empty());
  QVERIFY(!c.newDrill->isChecked() && !c.earlierDrill->isChecked());
  CheckEnabled(*f, {false, false, false, false, false});
  QCOMPARE(c.drillList->count(), 2);
  QCOMPARE(c.drillList->itemText(0), QString("000.000-01  Сверло"));
  QCOMPARE(c.drillList->itemText(1), QString("000.000-02  Сверло"));
  QCOMPARE(c.drillList->itemData(1, Qt::UserRole).toString(), QString::number(ids[1]));
  QCOMPARE(c.drillList->currentText(), QString());
  for (int n = 1; n <= 14; ++n) QCOMPARE(f->sizeLabel(n)->text(), QString("xxx"));

  // Tab order: the mode buttons, the list, the edits; then draw, close, compute.
  const QList<QWidget*> order = {c.newDrill, c.earlierDrill, c.drillList, c.diameter,
                                 c.depth,    c.draw,         c.closeCad,  c.calculate};
  QList<QWidget*> chain;
  QWidget* w = c.newDrill;
  for (int i = 0; i < 100 && chain.size() < order.size(); ++i, w = w->nextInFocusChain())
    if (order.contains(w) && !chain.contains(w)) chain << w;
  QCOMPARE(chain, order);

  // Showing the window again (after a modal window, say) does not reset it.
  c.newDrill->click();
  f->hide();
  f->show();
  QCoreApplication::processEvents();
  QVERIFY(c.newDrill->isChecked());
}

void DesignWindowTest::modeChangesFollowTheStateTable() {
  TempCatalogue cat;
  cat.design({{2.5, 14}});
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  const DesignControls c(*f);

  // New drill with both values zero: "Рассчитать сверло" stays as it was...
  c.newDrill->click();
  CheckEnabled(*f, {true, false, false, false, false});
  // ...a change of the diameter's text alone does not enable it, the depth's does.
  c.diameter->setText("3");
  QVERIFY(!c.calculate->isEnabled());
  c.depth->setText("2");
  CheckEnabled(*f, {true, false, true, false, false});

  // Earlier drill with an empty list text: "Вычертить" stays as it was.
  c.earlierDrill->click();
  QVERIFY(!c.newDrill->isChecked());
  CheckEnabled(*f, {false, true, false, false, false});
  QCOMPARE(f->focusWidget(), static_cast<QWidget*>(c.drillList));
  ChooseListed(*f, 0);
  CheckEnabled(*f, {false, true, false, true, false});

  // Back to New drill: a stored non-zero value enables the command at once
  // (the depth read as the edit is left; the diameter still zero).
  c.newDrill->click();
  c.depth->setText("7");
  f->readDepth();
  QCOMPARE(f->holeDiameter(), 0.0);
  QCOMPARE(f->holeDepth(), 7.0);
  c.earlierDrill->click();
  QVERIFY(!c.calculate->isEnabled());
  c.newDrill->click();
  CheckEnabled(*f, {true, false, true, false, false});
  // Earlier drill again: the list text chosen last enables drawing.
  c.earlierDrill->click();
  CheckEnabled(*f, {false, true, false, true, false});

  // Clicking the selected mode button again runs its rules again.
  c.closeCad->setEnabled(true);
  c.earlierDrill->click();
  QVERIFY(c.earlierDrill->isChecked());
  QVERIFY(!c.closeCad->isEnabled());
}

void DesignWindowTest::inputMessagesAndStoredValues_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("message");
  QTest::addColumn<double>("stored");  // NaN: the earlier value is kept
  const double kept = std::nan("");
  QTest::newRow("empty") << "" << "Ошибка ввода данных!" << kept;
  QTest::newRow("point as separator") << "2.5" << "Ошибка ввода данных!" << kept;
  QTest::newRow("letters") << "2,5мм" << "Ошибка ввода данных!" << kept;
  QTest::newRow("two separators") << "1,2,3" << "Ошибка ввода данных!" << kept;
  QTest::newRow("sign alone") << "-" << "Ошибка ввода данных!" << kept;
  QTest::newRow("out of range") << "1e400" << "Ошибка ввода данных!" << kept;
  QTest::newRow("exponent without digits") << "1e" << "Ошибка ввода данных!" << kept;
  QTest::newRow("negative") << "-5" << "Параметр не может быть нулевым!" << -5.0;
  QTest::newRow("zero") << "0" << "Нуль недопустим!" << 0.0;
  QTest::newRow("negative zero") << "-0,0" << "Нуль недопустим!" << 0.0;
  QTest::newRow("comma") << "2,567" << "" << 2.567;
  QTest::newRow("blanks, sign, exponent") << "  +1,5E1 " << "" << 15.0;
  QTest::newRow("leading separator") << ",5" << "" << 0.5;
  QTest::newRow("trailing separator") << "5," << "" << 5.0;
  QTest::newRow("negative exponent") << "25e-1" << "" << 2.5;
}

void DesignWindowTest::inputMessagesAndStoredValues() {
  QFETCH(QString, text);
  QFETCH(QString, message);
  QFETCH(double, stored);
  TempCatalogue cat;
  MessageRecorder rec;
  for (const bool diameter : {true, false}) {
    auto f = ShownDesignWindow();
    const DesignControls c(*f);
    c.newDrill->click();
    QLineEdit* edit = diameter ? c.diameter : c.depth;
    const auto read = [&] { diameter ? f->readDiameter() : f->readDepth(); };
    const auto value = [&] { return diameter ? f->holeDiameter() : f->holeDepth(); };
    // The earlier value: 11.
    edit->setText("11");
    read();
    rec.clear();
    edit->setText(text);
    read();
    QCOMPARE(value(), std::isnan(stored) ? 11.0 : stored);
    if (message.isEmpty()) {
      QVERIFY(rec.messages.empty());
      QCOMPARE(rec.beeps, 0);
    } else {
      QCOMPARE(rec.texts(), QStringList{message});
      QCOMPARE(rec.messages[0].title, QString("Вирдал"));
      QCOMPARE(rec.messages[0].kind, MessageKind::Input);
      QCOMPARE(rec.beeps, 1);
      QCOMPARE(f->focusWidget(), static_cast<QWidget*>(edit));
    }
  }
}

void DesignWindowTest::leavingAnEditByFocusReadsIt() {
  TempCatalogue cat;
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  const DesignControls c(*f);
  QApplication::setActiveWindow(f.get());
  QVERIFY(QTest::qWaitForWindowActive(f.get()));
  c.newDrill->click();
  c.diameter->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(c.diameter, "3,5");
  c.depth->setFocus(Qt::TabFocusReason);  // leaves the diameter edit
  QCOMPARE(f->holeDiameter(), 3.5);
  QVERIFY(rec.messages.empty());
  QTest::keyClicks(c.depth, "abc");
  c.diameter->setFocus(Qt::TabFocusReason);  // leaves the depth edit: a wrong number
  QCOMPARE(rec.texts(), QStringList{"Ошибка ввода данных!"});
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(c.depth));
  QCOMPARE(f->holeDepth(), 0.0);
  // The diameter edit never got the focus for good, so it was not read again.
  QCOMPARE(rec.messages.size(), size_t(1));
}

// Keys go where a keyboard sends them: to the widget that has the focus.
void DesignWindowTest::drillListChoiceAndTyping() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}, {3, 20}, {10, 50}, {4, 25}});
  // A designation shared by two rows, and one that is empty.
  cat.exec("DROP INDEX \"Детали_обозначение\"");  // as in a catalogue made before it
  cat.exec(QString("UPDATE \"Детали\" SET \"обозначение_детали\"='000.000-01' WHERE id=%1").arg(ids[1]));
  cat.exec(QString("UPDATE \"Детали\" SET \"обозначение_детали\"='' WHERE id=%1").arg(ids[2]));
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  const DesignControls c(*f);
  QApplication::setActiveWindow(f.get());
  QVERIFY(QTest::qWaitForWindowActive(f.get()));
  c.earlierDrill->click();
  QCOMPARE(c.drillList->itemText(2), QString("  Сверло"));
  const auto focused = [] { return QApplication::focusWidget(); };
  QVERIFY(focused() == c.drillList || focused() == c.drillList->lineEdit());

  // A whole designation typed chooses its drill, as a click would.
  TypeKeys("000.000-04");
  QCOMPARE(f->selectedDrillId(), ids[3]);
  QCOMPARE(c.drillList->currentText(), QString("000.000-04  Сверло"));
  QCOMPARE(f->sizeLabel(1)->text(), QString("4"));
  QVERIFY(c.draw->isEnabled() && c.drawAction->isEnabled());

  // Choosing the second of two equal designations shows its own drill.
  ChooseListed(*f, 1);
  QCOMPARE(f->selectedDrillId(), ids[1]);
  // The two entries that would read the same carry their ids.
  const QString second = QString("000.000-01  Сверло (id %1)").arg(ids[1]);
  const QString first = QString("000.000-01  Сверло (id %1)").arg(ids[0]);
  QCOMPARE(f->selectedDrillText(), second);
  QCOMPARE(f->sizeLabel(1)->text(), QString("3"));
  QCOMPARE(f->sizeLabel(3)->text(), QString("21,05"));

  // Typing that begins no entry is undone at once.
  QLineEdit* line = c.drillList->lineEdit();
  line->end(false);
  TypeKeys("x");
  QCOMPARE(c.drillList->currentText(), second);
  QCOMPARE(f->selectedDrillId(), ids[1]);
  // … and the miss is told.
  QCOMPARE(f->statusBar()->currentMessage(), QString("В списке нет сверла, начинающегося с «%1x»").arg(second));
  QTest::keyClick(focused(), Qt::Key_Backspace);
  QCOMPARE(c.drillList->currentText(), second);

  // Typed text that begins entries (letter case ignored) chooses the first.
  line->selectAll();
  TypeKeys("000");
  QCOMPARE(f->selectedDrillId(), ids[0]);
  QCOMPARE(c.drillList->currentText(), first);
  QCOMPARE(line->selectedText(), first.mid(3));
  line->selectAll();
  TypeKeys("  с");
  QCOMPARE(f->selectedDrillId(), ids[2]);
  QCOMPARE(c.drillList->currentText(), QString("  Сверло"));
  QCOMPARE(f->sizeLabel(1)->text(), QString("10"));

  // Choosing by the arrow keys is a choice like a click.
  QTest::keyClick(focused(), Qt::Key_Up);
  QCOMPARE(f->selectedDrillId(), ids[1]);
  QCOMPARE(f->sizeLabel(1)->text(), QString("3"));
  QVERIFY(rec.messages.empty());
}

// A list longer than what the window reads at once: every row where it
// belongs wherever the list is looked at, a far designation found by typing
// and by the list's own searches, and a read that fails told once.
void DesignWindowTest::longListIsReadAsShown() {
  TempCatalogue cat;
  cat.design({{2.5, 14}});
  constexpr int kDrills = 3000;
  cat.exec(QString("INSERT INTO \"Размеры\" (\"р1\") WITH RECURSIVE s(i) AS (SELECT 2 UNION ALL "
                   "SELECT i + 1 FROM s WHERE i < %1) SELECT 1000 + i FROM s")
               .arg(kDrills));
  cat.exec("INSERT INTO \"Детали\" (\"наименование_детали\", \"обозначение_детали\", id) "
           "SELECT 'Сверло', 'ДЛ.' || substr('0000' || id, -4), id FROM \"Размеры\" WHERE id > 1 "
           "ORDER BY id");
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  const DesignControls c(*f);
  QApplication::setActiveWindow(f.get());
  QVERIFY(QTest::qWaitForWindowActive(f.get()));
  QCOMPARE(c.drillList->count(), kDrills);
  // Far apart, back and forth, and on both sides of where one read ends.
  for (const int row : {2999, 1, 1500, 127, 128, 0, 2998, 255, 256})
    QCOMPARE(c.drillList->itemText(row),
             row == 0 ? QString("000.000-01  Сверло")
                      : QString("ДЛ.%1  Сверло").arg(row + 1, 4, 10, QChar('0')));
  QCOMPARE(c.drillList->itemData(2999, Qt::UserRole).toString(), QString("3000"));

  c.earlierDrill->click();
  TypeKeys("дл.2718");
  QCOMPARE(f->selectedDrillId(), 2718);
  QCOMPARE(c.drillList->currentText(), QString("ДЛ.2718  Сверло"));
  QCOMPARE(f->sizeLabel(1)->text(), QString("3718"));

  // The list's own searches: an exact text, letter case as asked, and the
  // typing into the open list, which starts at the current row and wraps.
  QCOMPARE(c.drillList->findText("ДЛ.2950  Сверло"), 2949);
  QCOMPARE(c.drillList->findText("дл.2950  сверло"), -1);
  QCOMPARE(c.drillList->findText("дл.2950  сверло", Qt::MatchFixedString), 2949);
  QCOMPARE(c.drillList->findText("ДЛ.2950"), -1);
  QCOMPARE(c.drillList->findText("ДЛ.29", Qt::MatchStartsWith), 2899);
  const QModelIndexList wrapped = c.drillList->model()->match(
      c.drillList->model()->index(2999, 0), Qt::DisplayRole, "000", 1,
      Qt::MatchStartsWith | Qt::MatchWrap);
  QCOMPARE(wrapped.size(), 1);
  QCOMPARE(wrapped[0].row(), 0);
  QVERIFY(rec.messages.empty());

  // The file gone after the list was counted: the rows not read yet stay
  // empty, and the failure is told once, not for every row.
  QVERIFY(QFile::remove(cat.path()));
  QFile::remove(cat.path() + "-wal");
  QFile::remove(cat.path() + "-shm");
  QCOMPARE(c.drillList->itemText(1800), QString());
  QCOMPARE(c.drillList->itemText(1000), QString());
  QCOMPARE(c.drillList->itemText(2999), QString("ДЛ.3000  Сверло"));  // read before
  QTRY_COMPARE(rec.messages.size(), size_t(1));
  QCOMPARE(rec.messages[0].kind, MessageKind::Error);
  QCoreApplication::processEvents();
  QCOMPARE(rec.messages.size(), size_t(1));
}

void DesignWindowTest::arrowKeysIntoTheEarlierModeMoveTheFocusIntoTheList() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}, {3, 20}});
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  const DesignControls c(*f);
  QApplication::setActiveWindow(f.get());
  QVERIFY(QTest::qWaitForWindowActive(f.get()));
  c.newDrill->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  QVERIFY(c.newDrill->isChecked());
  // The new-drill mode puts the cursor into the diameter; back to the mode.
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(c.diameter));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(c.newDrill));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QVERIFY(c.earlierDrill->isChecked() && c.drillList->isEnabled());
  QTRY_VERIFY(QApplication::focusWidget() == c.drillList ||
              QApplication::focusWidget() == c.drillList->lineEdit());
  // The keys typed next choose a drill.
  TypeKeys("000.000-02");
  QCOMPARE(f->selectedDrillId(), ids[1]);
  // Back by the arrow key: the new-drill mode, as a click chooses it.
  c.earlierDrill->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  QVERIFY(c.newDrill->isChecked() && c.diameter->isEnabled() && !c.drillList->isEnabled());
  QVERIFY(rec.messages.empty());
}

// The greyed edits never show a hole that is not the shown drill's.
void DesignWindowTest::storedDrillShowsNoStaleHole() {
  TempCatalogue cat;
  cat.design({{2.5, 14}});
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  const DesignControls c(*f);
  DesignInWindow(*f, "4", "20");
  // Just designed, the drill shown is the edits' own.
  c.earlierDrill->click();
  QCOMPARE(c.diameter->text(), QString("4"));
  ChooseListed(*f, 0);
  QCOMPARE(f->sizeLabel(1)->text(), QString("2,5"));
  QCOMPARE(c.diameter->text(), QString());
  QCOMPARE(c.depth->text(), QString());
  QVERIFY(!c.calculate->isEnabled());
  ChooseListed(*f, 1);
  QCOMPARE(c.diameter->text(), QString());
  // The new-drill mode brings back the hole it will design.
  c.newDrill->click();
  QCOMPARE(c.diameter->text(), QString("4"));
  QCOMPARE(c.depth->text(), QString("20"));
  QVERIFY(c.calculate->isEnabled());
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));
  rec.answer = QMessageBox::No;  // not the drill stored: another one
  c.calculate->click();
  QCOMPARE(rec.texts(), QStringList{"Такое сверло уже есть: 000.000-02. Выбрать его?"});
  QCOMPARE(f->sizeLabel(1)->text(), QString("4"));
  QCOMPARE(cat.open()->drillList().size(), size_t(3));
}

void DesignWindowTest::pictureKeepsItsProportionsAndTheLabelsTheirPlaces() {
  TempCatalogue cat;
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  auto* picture = f->findChild<QLabel*>("picture");
  QVERIFY(picture);
  const QSize natural = picture->pixmap().size();
  QVERIFY(!natural.isEmpty());
  // Where each label stands on the picture, as a share of its width and height.
  struct Share {
    double x, y;
  };
  const auto shares = [&] {
    std::vector<Share> out;
    const QRect p = picture->geometry();
    for (int n = 1; n <= 14; ++n) {
      const QPoint at = f->sizeLabel(n)->pos();
      out.push_back({double(at.x() - p.x()) / p.width(), double(at.y() - p.y()) / p.height()});
    }
    return out;
  };
  std::vector<Share> first;
  QSize firstSize;
  for (const QSize size : {QSize(782, 760), QSize(1500, 700), QSize(700, 1100), QSize(2400, 1500)}) {
    f->resize(size);
    QCoreApplication::processEvents();
    const QRect p = picture->geometry();
    const QWidget* box = picture->parentWidget();
    QVERIFY(box->rect().contains(p));
    // The picture's own proportions, to a pixel either way.
    QVERIFY2(std::abs(p.width() * natural.height() - p.height() * natural.width()) <=
                 std::max(natural.width(), natural.height()),
             qPrintable(QString("%1×%2 at %3×%4").arg(p.width()).arg(p.height()).arg(size.width()).arg(size.height())));
    // Centred in the box across, and filling it one way.
    QVERIFY(std::abs(p.left() - (box->width() - p.right() - 1)) <= 2);
    QVERIFY(p.width() >= box->width() - 8 || p.height() >= box->height() - 80);
    const std::vector<Share> now = shares();
    if (first.empty()) {
      first = now;
      firstSize = p.size();
    }
    // The same place, to the pixel each size can place a label at.
    for (int i = 0; i < 14; ++i) {
      QVERIFY2(std::abs(now[i].x - first[i].x) <= 1.0 / firstSize.width() + 1.0 / p.width(),
               qPrintable(QString("р%1 across at %2×%3").arg(i + 1).arg(size.width()).arg(size.height())));
      QVERIFY2(std::abs(now[i].y - first[i].y) <= 1.0 / firstSize.height() + 1.0 / p.height(),
               qPrintable(QString("р%1 down at %2×%3").arg(i + 1).arg(size.width()).arg(size.height())));
    }
  }
}

// Started where there is no catalogue yet, the window says that it made a
// new, empty one, and where.
void DesignWindowTest::newCatalogueIsToldWithItsFullPath() {
  QTemporaryDir dir;
  const QString previous = QDir::currentPath();
  QVERIFY(QDir::setCurrent(dir.path()));
  SetDatabaseOverride("sverla.db");
  MessageRecorder rec;
  {
    auto f = ShownDesignWindow();
    QVERIFY(QFile::exists(dir.filePath("sverla.db")));
    QCoreApplication::processEvents();  // nothing else told after the job
    QCOMPARE(rec.messages.size(), size_t(1));
    QCOMPARE(rec.messages[0].kind, MessageKind::Information);
    QCOMPARE(rec.messages[0].title, QString("Вирдал"));
    const QString full = QDir::toNativeSeparators(QFileInfo(dir.filePath("sverla.db")).absoluteFilePath());
    QVERIFY2(rec.messages[0].text.contains(full), qPrintable(rec.messages[0].text));
    QVERIFY(rec.messages[0].text.contains("000.000-01"));
    // Later jobs of the run reopen it without a word.
    DesignInWindow(*f, "2,5", "14");
    QCOMPARE(rec.messages.size(), size_t(1));
  }
  // The next start finds it.
  auto again = ShownDesignWindow();
  QCOMPARE(rec.messages.size(), size_t(1));
  QCOMPARE(DesignControls(*again).drillList->count(), 1);
  SetDatabaseOverride(QString());
  QDir::setCurrent(previous);
}

// A catalogue whose view lost its edit triggers (an older program's file)
// gets them back on the first open, and the designer is told so, once.
void DesignWindowTest::repairedViewIsToldOnce() {
  TempCatalogue cat;
  cat.design({{3, 20}});
  cat.exec("DROP TRIGGER \"Запрос1_изменение\"");
  cat.exec("DROP TRIGGER \"Запрос1_удаление\"");
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  QTRY_COMPARE(rec.messages.size(), size_t(1));
  QCOMPARE(rec.messages[0].kind, MessageKind::Information);
  QVERIFY2(rec.messages[0].text.contains("«Запрос1»") && rec.messages[0].text.contains("триггеры"),
           qPrintable(rec.messages[0].text));
  QCOMPARE(cat.value("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND "
                     "tbl_name = 'Запрос1'")
               .toInt(),
           2);
  // The next jobs check the catalogue again and find nothing to tell.
  DesignInWindow(*f, "2,5", "14");
  QCoreApplication::processEvents();
  QCOMPARE(rec.messages.size(), size_t(1));
  QCOMPARE(DesignControls(*f).drillList->count(), 2);
}

// A catalogue on a network file system (pretended by the detection's test
// hook): the warning in a message box once, though every job opens the file
// again; a second window's open warns again.
void DesignWindowTest::networkShareIsWarnedOncePerOpen() {
  TempCatalogue cat;
  cat.design({{2.5, 14}, {3, 20}});
  qputenv("VIRDAL_TEST_NETWORK_FS", "cifs");
  MessageRecorder rec;
  for (int open = 0; open < 2; ++open) {
    rec.clear();
    auto f = ShownDesignWindow();
    const DesignControls c(*f);
    c.earlierDrill->click();
    ChooseListed(*f, 0);
    ChooseListed(*f, 1);
    QCoreApplication::processEvents();
    QCOMPARE(rec.messages.size(), size_t(1));
    QCOMPARE(rec.messages[0].kind, MessageKind::Information);
    QVERIFY2(rec.messages[0].text.contains("в сетевой папке «" + QFileInfo(cat.path()).absolutePath() + "»") &&
                 rec.messages[0].text.contains("каталог будет испорчен"),
             qPrintable(rec.messages[0].text));
    QCOMPARE(LabelTexts(*f)[0], QString("3"));
  }
  qunsetenv("VIRDAL_TEST_NETWORK_FS");
}

void DesignWindowTest::listEntryWithoutIdFails() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}, {3, 20}});
  cat.exec(QString("UPDATE \"Детали\" SET id=NULL WHERE id=%1").arg(ids[1]));
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  const DesignControls c(*f);
  c.earlierDrill->click();
  ChooseListed(*f, 0);
  QCOMPARE(f->selectedDrillId(), ids[0]);
  c.draw->setEnabled(false);
  ChooseListed(*f, 1);
  QCOMPARE(rec.messages.size(), size_t(1));
  QCOMPARE(rec.messages[0].kind, MessageKind::Error);
  QCOMPARE(rec.messages[0].title, QString("Вирдал"));
  QCOMPARE(f->selectedDrillId(), ids[0]);
  QVERIFY(c.draw->isEnabled());
  QCOMPARE(f->sizeLabel(1)->text(), QString("2,5"));  // still the earlier drill
}

// A parts row whose sizes row is missing (as a legacy catalogue's import
// keeps it): chosen, it is shown with its sizes empty and a note in the
// window, and neither the button nor the menu item draws; the next drill
// chosen is drawable again, and the mode change keeps the rule.
void DesignWindowTest::drillWithoutSizesIsShownAndNotDrawn() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}, {3, 20}});
  cat.exec(QString("DELETE FROM \"Размеры\" WHERE id=%1").arg(ids[1]));
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  const DesignControls c(*f);
  auto* note = f->findChild<QLabel*>("drillNote");
  QVERIFY(note && note->isHidden());
  c.earlierDrill->click();
  ChooseListed(*f, 0);
  QCOMPARE(LabelTexts(*f), kDrill25x14);
  ChooseListed(*f, 1);
  QCOMPARE(f->selectedDrillId(), ids[1]);
  QCOMPARE(c.drillList->currentText(), QString("000.000-02  Сверло"));
  QCOMPARE(LabelTexts(*f), QStringList(14, QString()));
  CheckEnabled(*f, {false, true, false, false, false});
  QVERIFY(!note->isHidden());
  QVERIFY2(note->text().contains(QString("«000.000-02  Сверло» (id %1)").arg(ids[1])) &&
               note->text().contains("вычертить его нельзя"),
           qPrintable(note->text()));
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));  // no box on a choice
  c.drawAction->trigger();  // a disabled item does nothing
  QVERIFY(rec.messages.empty());
  c.newDrill->click();
  c.earlierDrill->click();
  QVERIFY(!c.draw->isEnabled() && !c.drawAction->isEnabled());

  ChooseListed(*f, 0);
  QCOMPARE(LabelTexts(*f), kDrill25x14);
  CheckEnabled(*f, {false, true, false, true, false});
  QVERIFY(note->isHidden());
}

void DesignWindowTest::newDrillReachesTheCatalogue() {
  TempCatalogue cat;
  cat.design({{3, 20}});
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  const DesignControls c(*f);
  c.newDrill->click();
  c.diameter->setText("2,5");
  f->readDiameter();
  c.depth->setText("14");
  f->readDepth();
  QVERIFY(c.calculate->isEnabled());
  c.calculateAction->trigger();  // the menu item runs the button's handler
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));

  auto check = cat.open();
  const auto list = check->drillList();
  QCOMPARE(list.size(), size_t(2));
  QCOMPARE(list[1].text, QString("000.000-02  Сверло"));
  QCOMPARE(list[1].idText.toInt(), f->selectedDrillId());
  QCOMPARE(f->sizes().р3, 14.74);
  // The labels show the sizes read back; the list is refilled with no choice.
  QCOMPARE(LabelTexts(*f), kDrill25x14);
  QCOMPARE(c.drillList->count(), 2);
  QCOMPARE(c.drillList->currentText(), QString());
  QVERIFY(c.draw->isEnabled());

  // Earlier drill keeps "Вычертить" for the new drill although the text is empty.
  c.earlierDrill->click();
  QVERIFY(c.draw->isEnabled() && c.drawAction->isEnabled());

  // The same inputs again store a second drill with the next designation,
  // when the designer says not to choose the one stored.
  c.newDrill->click();
  const int first = f->selectedDrillId();
  rec.answer = QMessageBox::No;
  c.calculate->click();
  QVERIFY(f->selectedDrillId() != first);
  QCOMPARE(cat.open()->drillList().back().text, QString("000.000-03  Сверло"));
}

// The status bar names what «Рассчитать сверло» stored; a hole whose drill is
// stored already asks first: «Да» chooses that drill, «Нет» stores another.
void DesignWindowTest::savedDrillIsToldAndAnEqualOneOffered() {
  TempCatalogue cat;
  cat.design({{3, 20}, {2.5, 14}, {4, 20}});
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  const DesignControls c(*f);
  DesignInWindow(*f, "10", "50");
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));
  QCOMPARE(f->statusBar()->currentMessage(), QString("Сохранено: 000.000-04 (id 4)"));

  rec.answer = QMessageBox::No;
  DesignInWindow(*f, "2,5", "14");
  QCOMPARE(rec.texts(), QStringList{"Такое сверло уже есть: 000.000-02. Выбрать его?"});
  QCOMPARE(rec.messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
  QCOMPARE(f->statusBar()->currentMessage(), QString("Сохранено: 000.000-05 (id 5)"));
  QCOMPARE(cat.value("SELECT count(*) FROM \"Размеры\" WHERE \"р1\" = 2.5").toInt(), 2);

  // «Да»: the first of them chosen in the list, nothing stored.
  rec.clear();
  rec.answer = QMessageBox::Yes;
  DesignInWindow(*f, "2,5", "14");
  QCOMPARE(rec.texts(), QStringList{"Такое сверло уже есть: 000.000-02. Выбрать его?"});
  QCOMPARE(cat.value("SELECT count(*) FROM \"Размеры\"").toInt(), 5);
  QVERIFY(c.earlierDrill->isChecked());
  QCOMPARE(f->selectedDrillId(), 2);
  QCOMPARE(c.drillList->currentText(), QString("000.000-02  Сверло"));
  QCOMPARE(f->sizeLabel(2)->text(), QString("28"));
  QVERIFY(c.draw->isEnabled());
  QCOMPARE(f->statusBar()->currentMessage(), QString("Выбрано: 000.000-02 (id 2)"));
}

// The find beside the list: typed sizes choose the first drill found, Return
// the next one (after the last, the first again); a miss is said and changes
// nothing.
void DesignWindowTest::findBesideTheListChoosesWhatItFinds() {
  TempCatalogue cat;
  cat.design({{2.5, 14}, {3, 20}, {2.5, 20}});
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  const DesignControls c(*f);
  QApplication::setActiveWindow(f.get());
  QVERIFY(QTest::qWaitForWindowActive(f.get()));
  auto* find = f->findChild<QLineEdit*>("drillListFind");
  QVERIFY(find && find->isEnabled());
  find->setFocus();
  TypeKeys("2,5");
  QTRY_COMPARE(f->selectedDrillId(), 1);
  QVERIFY(c.earlierDrill->isChecked());
  QCOMPARE(c.drillList->currentText(), QString("000.000-01  Сверло"));
  QCOMPARE(QApplication::focusWidget(), find);
  QCOMPARE(f->statusBar()->currentMessage(), QString("Найдено: 1 из 2 — 000.000-01 (id 1); Enter — следующее"));
  QTest::keyClick(find, Qt::Key_Return);
  QCOMPARE(f->selectedDrillId(), 3);
  QCOMPARE(f->sizeLabel(2)->text(), QString("40"));
  QTest::keyClick(find, Qt::Key_Return);
  QCOMPARE(f->selectedDrillId(), 1);
  find->selectAll();
  TypeKeys("×20");
  QTRY_COMPARE(f->selectedDrillId(), 2);
  find->selectAll();
  TypeKeys("сверлО");
  QTRY_COMPARE(f->statusBar()->currentMessage(), QString("Найдено: 1 из 3 — 000.000-01 (id 1); Enter — следующее"));
  find->selectAll();
  TypeKeys("9,9");
  QTRY_COMPARE(f->statusBar()->currentMessage(), QString("Не найдено: «9,9»"));
  QCOMPARE(f->selectedDrillId(), 1);
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));
}

void DesignWindowTest::refusedSizesAreNeverCalculated() {
  TempCatalogue cat;
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  const DesignControls c(*f);
  c.newDrill->click();
  // Each refused text, even after a good one, stops the calculation with the
  // edit's own message and the focus in that edit.
  const struct {
    const char* diameter;
    const char* depth;
    const char* message;
    bool inDiameter;
  } cases[] = {
      {"-2", "14", "Параметр не может быть нулевым!", true},
      {"0", "0", "Нуль недопустим!", true},
      {"2,5", "0", "Нуль недопустим!", false},
      // Sizes that would round to 0 or leave fixed notation.
      {"2,5", "0,0001", "Слишком малый размер: размеры сверла округлились бы до нуля (диаметр — не "
                        "меньше 0,0017 мм, глубина — не меньше 0,0575 мм)!", false},
      {"1e-320", "14", "Слишком малый размер: размеры сверла округлились бы до нуля (диаметр — не "
                       "меньше 0,0017 мм, глубина — не меньше 0,0575 мм)!", true},
      {"1e300", "1e300", "Слишком большой размер: размеры сверла не записать обычным числом "
                         "(диаметр — до 333 333 333 333 333 мм, глубина — до 166 666 666 666 666 мм)!", true},
      {"2,5", "abc", "Ошибка ввода данных!", false},
  };
  for (const auto& k : cases) {
    c.diameter->setText("3");
    f->readDiameter();
    c.diameter->setText(QString::fromUtf8(k.diameter));
    f->readDiameter();
    c.depth->setText(QString::fromUtf8(k.depth));
    f->readDepth();
    rec.clear();
    c.calculate->click();
    QCOMPARE(rec.texts(), QStringList{QString::fromUtf8(k.message)});
    QCOMPARE(rec.beeps, 1);
    QCOMPARE(f->focusWidget(), static_cast<QWidget*>(k.inDiameter ? c.diameter : c.depth));
  }
  QCOMPARE(cat.open()->drillList().size(), size_t(0));
  // Mended, the same window designs.
  c.depth->setText("14");
  f->readDepth();
  rec.clear();
  c.calculate->click();
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));
  QCOMPARE(cat.open()->drillList().size(), size_t(1));
}

// A hole outside Ø0,1–50 mm or 1–15 diameters deep: the window asks (Yes,
// No, shown as «Да», «Нет»); No designs nothing, Yes designs the drill.
void DesignWindowTest::holesOutsideTheDrawingsRangeAskFirst() {
  TempCatalogue cat;
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  const DesignControls c(*f);
  c.newDrill->click();
  const char* const range =
      " вне диапазона, для которого делаются чертежи (Ø0,1–50 мм, глубина 1–15 диаметров): чертёж может выйти "
      "неверным.";
  const char* const part = " не может быть таким, как на чертеже: ";
  const struct {
    const char* diameter;
    const char* depth;
    const char* question;  // nullptr: designed without one
    bool outOfRange, noPart;
  } holes[] = {
      {"2,5", "14", nullptr, false, false},
      {"60", "100", "Отверстие Ø60 × 100 мм", true, false},
      // Inside the range, but the blade is thicker than the neck.
      {"50", "750", "Сверло для отверстия Ø50 × 750 мм", false, true},
      // Both: one question.
      {"0,05", "0,5", "Отверстие Ø0,05 × 0,5 мм", true, true},
      {"2,5", "1000000", "Отверстие Ø2,5 × 1000000 мм", true, true},
  };
  std::size_t drills = 0;
  for (const auto& h : holes) {
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
      c.diameter->setText(QString::fromUtf8(h.diameter));
      f->readDiameter();
      c.depth->setText(QString::fromUtf8(h.depth));
      f->readDepth();
      rec.clear();
      rec.answer = answer;
      c.calculate->click();
      if (!h.question) {
        QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));
        ++drills;
        break;
      }
      QCOMPARE(rec.messages.size(), size_t(1));
      const ShownMessage& m = rec.messages[0];
      QCOMPARE(m.kind, MessageKind::Confirmation);
      QCOMPARE(m.title, QString("Вирдал"));
      QCOMPARE(m.buttons, QMessageBox::Yes | QMessageBox::No);
      QVERIFY2(m.text.startsWith(QString::fromUtf8(h.question)), qPrintable(m.text));
      QVERIFY2(m.text.endsWith(QString::fromUtf8(". Спроектировать такое сверло?")), qPrintable(m.text));
      QCOMPARE(m.text.contains(QString::fromUtf8(range)), h.outOfRange);
      QCOMPARE(m.text.contains(QString::fromUtf8(part)), h.noPart);
      if (answer == QMessageBox::Yes) ++drills;
      QCOMPARE(cat.open()->drillList().size(), drills);
    }
  }
}

void DesignWindowTest::drawingEnablesCloseOnlyOnSuccess() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}});
  MessageRecorder rec;
  auto log = std::make_shared<FakeCadLink::Log>();
  int made = 0;
  SetCadLinkMaker([&](const QString&, QWidget*) {
    ++made;
    return std::make_unique<FakeCadLink>(log);
  });
  auto f = ShownDesignWindow();
  const DesignControls c(*f);
  c.earlierDrill->click();
  ChooseListed(*f, 0);

  // A CAD program that refuses: the error shows, the cursor is back, no close.
  log->failAt = "AddDocument";
  c.draw->click();
  QCOMPARE(rec.messages.size(), size_t(1));
  QCOMPARE(rec.messages[0].kind, MessageKind::Error);
  QVERIFY(rec.messages[0].text.contains("AddDocument"));
  QVERIFY(QApplication::overrideCursor() == nullptr);
  QVERIFY(!c.closeCad->isEnabled());
  QVERIFY(log->script.empty());

  // Memory that runs out on the way: the program's words, not the library's.
  rec.clear();
  log->failAt = "SendCommand";
  log->outOfMemory = true;
  c.draw->click();
  QCOMPARE(rec.texts(), QStringList{QString::fromUtf8(kDrawingOutOfMemory)});
  QVERIFY(!c.closeCad->isEnabled());
  log->outOfMemory = false;

  // A drawing delivered: the whole script in one call, then close is usable.
  rec.clear();
  log->failAt.clear();
  log->calls.clear();
  c.drawAction->trigger();
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));
  QCOMPARE(log->calls, (std::vector<std::string>{"ConnectAutoCad", "ShowAutoCad", "AddDocument",
                                                 "SendCommand"}));
  // The default sheet is the fitted one: the remaining surfaces' roughness in its corner.
  QVERIFY(log->script.rfind("_.-layer\r_s\rOsnovnie\r\r_.line\r", 0) == 0);
  QVERIFY(log->script.find("_.-insert\rsh_rest\r") != std::string::npos);
  QVERIFY(c.closeCad->isEnabled());
  QVERIFY(QApplication::overrideCursor() == nullptr);
  QCOMPARE(made, 1);  // one link for the run

  c.closeCad->click();
  QCOMPARE(log->calls.back(), std::string("CloseAutoCad"));
  QVERIFY(c.closeCad->isEnabled());  // stays until the next mode change
  c.newDrill->click();
  QVERIFY(!c.closeCad->isEnabled());

  // A drill whose sizes row is gone: nothing is sent.
  cat.exec(QString("DELETE FROM \"Размеры\" WHERE id=%1").arg(ids[0]));
  log->calls.clear();
  c.earlierDrill->click();
  c.draw->click();
  QVERIFY2(rec.messages.size() == 1, qPrintable(rec.texts().join("; ")));
  QVERIFY(!c.closeCad->isEnabled());
  QVERIFY(std::find(log->calls.begin(), log->calls.end(), "SendCommand") == log->calls.end());
  SetCadLinkMaker(nullptr);
}

// The built-in engine's drawing window on a template of the test's own.
struct WindowLinkOnTemplate : DrawingWindowLink {
  WindowLinkOnTemplate(QWidget* parent, std::string templ) : DrawingWindowLink(parent), templ_(std::move(templ)) {}
  void AddDocument(const std::string&) override { DrawingWindowLink::AddDocument(templ_); }
  std::string templ_;
};

// A drill the classic sheet cannot hold: by default it is drawn fitted and
// the drawing window's messages say so with the scales, and that its sizes
// make no part as drawn (6 × 36: R р8 larger than its step); auto draws it
// fitted too and says why; with Layout=classic the design window first asks,
// and No sends nothing.
void DesignWindowTest::drawingTellsHowTheSheetIsLaidOut() {
  TempCatalogue cat;
  cat.design({{6, 36}});
  MessageRecorder rec;
  QTemporaryDir dir;
  const QString templ = dir.filePath("Shablon.dxf");
  cad::WriteDxf(cad::MakeTemplate(), templ.toStdString());
  WindowLinkOnTemplate* link = nullptr;
  SetCadLinkMaker([&](const QString&, QWidget* parent) {
    auto made = std::make_unique<WindowLinkOnTemplate>(parent, templ.toStdString());
    link = made.get();
    return made;
  });
  auto f = ShownDesignWindow();
  const DesignControls c(*f);
  c.earlierDrill->click();
  ChooseListed(*f, 0);
  c.draw->click();
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));
  QVERIFY(link && link->window());
  const QString messages = link->window()->messages();
  QVERIFY2(messages.startsWith("Лист разложен по сверлу (настройка Layout), масштабы: главный вид "),
           qPrintable(messages));
  QVERIFY2(messages.contains("\nСверло не может быть таким, как на чертеже: R р8 = 3,32 больше ступени"),
           qPrintable(messages));
  link->CloseAutoCad();

  // Layout=auto: the classic sheet fails the check, and the messages say so.
  QSettings(kOrganization, kApplication).setValue("Layout", "auto");
  c.draw->click();
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));
  QVERIFY(link && link->window());
  QVERIFY2(link->window()->messages().startsWith("Классическая раскладка листа для этого сверла не годится: лист "
                                                 "разложен по сверлу, масштабы: главный вид "),
           qPrintable(link->window()->messages()));
  link->CloseAutoCad();

  auto log = std::make_shared<FakeCadLink::Log>();
  SetCadLinkMaker([&](const QString&, QWidget*) { return std::make_unique<FakeCadLink>(log); });
  // A window of its own, whose first drawing makes the recording link.
  auto g = ShownDesignWindow();
  const DesignControls d(*g);
  d.earlierDrill->click();
  ChooseListed(*g, 0);
  QSettings(kOrganization, kApplication).setValue("Layout", "classic");
  for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
    rec.clear();
    log->calls.clear();
    log->script.clear();
    rec.answer = answer;
    d.draw->click();
    QCOMPARE(rec.messages.size(), size_t(1));
    QCOMPARE(rec.messages[0].kind, MessageKind::Confirmation);
    QVERIFY2(rec.messages[0].text.contains("проверка листа нашла грубых нарушений: "),
             qPrintable(rec.messages[0].text));
    QVERIFY2(!rec.messages[0].text.contains("грубое: "), qPrintable(rec.messages[0].text));
    QVERIFY(QApplication::overrideCursor() == nullptr);
    if (answer == QMessageBox::No) {
      QVERIFY(log->calls.empty());
      QVERIFY(!d.closeCad->isEnabled());
    } else {
      QVERIFY(log->script.rfind("_.-layer\r_s\rOsnovnie\r\r_.line\r600,450\r", 0) == 0);
    }
  }
  QSettings(kOrganization, kApplication).remove("Layout");
  SetCadLinkMaker(nullptr);
}

void DesignWindowTest::exitAsksAndEndsOnlyOnYes() {
  TempCatalogue cat;
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  const DesignControls c(*f);
  QSignalSpy ended(f.get(), &DesignWindow::terminateRequested);
  rec.answer = QMessageBox::No;
  c.exitAction->trigger();
  QCOMPARE(ended.count(), 0);
  QCOMPARE(rec.messages.size(), size_t(1));
  QCOMPARE(rec.messages[0].text, QString("Вы уверены что хотите выйти из программы? "));
  QCOMPARE(rec.messages[0].kind, MessageKind::Information);
  // Closing the frame asks the same; No keeps the window.
  f->close();
  QVERIFY(f->isVisible());
  QCOMPARE(ended.count(), 0);
  rec.answer = QMessageBox::Yes;
  f->close();
  QVERIFY(!f->isVisible());
  QCOMPARE(ended.count(), 1);
  QCOMPARE(rec.messages.size(), size_t(3));
}

void DesignWindowTest::unopenableCatalogueLeavesTheWindowUsable() {
  TempCatalogue cat;
  cat.design({{2.5, 14}});
  // Not a catalogue: the open is refused with a message.
  cat.exec("DROP VIEW \"Запрос1\"");
  cat.exec("DROP TABLE \"Детали\"");
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  const DesignControls c(*f);
  QCOMPARE(rec.messages.size(), size_t(1));
  QCOMPARE(rec.messages[0].kind, MessageKind::Error);
  QVERIFY(!rec.messages[0].text.isEmpty());
  QCOMPARE(c.drillList->count(), 0);
  CheckEnabled(*f, {false, false, false, false, false});
  c.newDrill->click();
  c.depth->setText("14");
  f->readDepth();
  c.diameter->setText("2,5");
  f->readDiameter();
  c.calculate->click();  // the calculation fails the same way, the window stays usable
  QCOMPARE(rec.messages.size(), size_t(2));
  QCOMPARE(rec.messages[1].kind, MessageKind::Error);
  QVERIFY(c.newDrill->isChecked() && c.diameter->isEnabled());
}

void DesignWindowTest::importOfALegacyCatalogue() {
  TempCatalogue cat;
  QTemporaryDir dir;
  const QString mdb = dir.filePath("sverla.mdb");
  QVERIFY(QFile::copy(VIRDAL_FIXTURES "/sverla.mdb", mdb));
  QString chosen = mdb;
  DesignWindow::SetImportFileChooser([&](QWidget*) { return chosen; });
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  const DesignControls c(*f);

  // Into the empty catalogue: every row with its own id, the list refilled.
  c.importAction->trigger();
  QCOMPARE(rec.messages.size(), size_t(1));
  QCOMPARE(rec.messages[0].kind, MessageKind::Information);
  QVERIFY2(rec.messages[0].text.contains("3") && rec.messages[0].text.contains("5"),
           qPrintable(rec.messages[0].text));
  QCOMPARE(c.drillList->count(), 5);
  QCOMPARE(c.drillList->itemText(3), QString("  Сверло"));
  QCOMPARE(c.drillList->itemData(4, Qt::UserRole).toString(), QString("999"));

  // Into a catalogue that has drills: only after the user agrees.
  rec.clear();
  rec.answer = QMessageBox::No;
  c.importAction->trigger();
  QCOMPARE(rec.messages.size(), size_t(1));
  QCOMPARE(rec.messages[0].kind, MessageKind::Confirmation);
  QCOMPARE(cat.open()->drillList().size(), size_t(5));
  // Every question comes with no progress dialog over it (it once stayed
  // above the question and took its clicks and keys).
  int questionsUnderProgress = 0;
  QMessageBox::StandardButton clashAnswer = QMessageBox::Yes;
  bool cancelWriting = false;
  SetMessageHandler([&](const MessageRequest& r) {
    rec.messages.push_back({r.kind, r.title, r.text, r.buttons});
    if (!f->findChildren<QProgressDialog*>().isEmpty()) ++questionsUnderProgress;
    if (r.buttons.testFlag(QMessageBox::Cancel)) {
      // «Отмена» pressed once the rows are being written.
      if (cancelWriting)
        QTimer::singleShot(0, f.get(), [&] {
          for (QProgressDialog* p : f->findChildren<QProgressDialog*>()) p->cancel();
        });
      return clashAnswer;
    }
    return r.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::Yes;
  });
  const auto designations = [&] {
    QStringList texts;
    for (const DrillListEntry& e : cat.open()->drillList()) texts << e.text.section("  ", 0, 0);
    return texts;
  };
  const QStringList once = designations();

  // The same file again: its designations are in use. «Отмена» while writing
  // stores nothing.
  rec.clear();
  cancelWriting = true;
  c.importAction->trigger();
  QCOMPARE(rec.messages.size(), size_t(2));
  QVERIFY2(rec.messages[1].text.contains(once[0]), qPrintable(rec.messages[1].text));
  QCOMPARE(cat.open()->drillList().size(), size_t(5));
  cancelWriting = false;

  // «Нет»: the drills of those designations are left out.
  rec.clear();
  clashAnswer = QMessageBox::No;
  c.importAction->trigger();
  QCOMPARE(rec.messages.size(), size_t(3));
  QCOMPARE(rec.messages[2].kind, MessageKind::Information);
  QVERIFY2(rec.messages[2].text.contains("Пропущено"), qPrintable(rec.messages[2].text));
  const QStringList skipped = designations();
  QCOMPARE(skipped, once);

  // «Да»: they get new numbers, and no designation repeats.
  rec.clear();
  clashAnswer = QMessageBox::Yes;
  c.importAction->trigger();
  QCOMPARE(rec.messages.size(), size_t(3));
  const QStringList twice = designations();
  QCOMPARE(twice.size(), 10);
  QCOMPARE(QSet<QString>(twice.begin(), twice.end()).size(), twice.size());
  QCOMPARE(c.drillList->count(), twice.size());
  QCOMPARE(questionsUnderProgress, 0);
  SetMessageHandler([&](const MessageRequest& r) {
    rec.messages.push_back({r.kind, r.title, r.text, r.buttons});
    return r.buttons.testFlag(rec.answer) ? rec.answer : QMessageBox::Ok;
  });

  // A file that is no catalogue: the error, and nothing written.
  rec.clear();
  chosen = dir.filePath("broken.mdb");
  QFile broken(chosen);
  QVERIFY(broken.open(QIODevice::WriteOnly));
  broken.write("not an Access file");
  broken.close();
  c.importAction->trigger();
  QCOMPARE(rec.messages.back().kind, MessageKind::Error);
  QCOMPARE(cat.open()->drillList().size(), size_t(twice.size()));
  QVERIFY(QApplication::overrideCursor() == nullptr);
  DesignWindow::SetImportFileChooser(nullptr);
}

int RunDesignWindowTests(int argc, char** argv) {
  DesignWindowTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "DesignWindowTest.moc"
