// The design window: its states and enabling rules, the input checks, the
// drill list, a new drill reaching the catalogue, drawing through a CAD link.

#include "CadLinkFactory.h"
#include "DrawingWindow.h"
#include "DrawingWindowLink.h"
#include "Dxf.h"
#include "Template.h"
#include "Settings.h"
#include "ShellTestSupport.h"
#include "Unit4.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QAction>
#include <QMenu>

using namespace virdal;
using namespace virdal::test;

namespace {

// The window after its first activation, on `catalogue`.
std::unique_ptr<TForm4> ShownDesignWindow() {
  auto form = std::make_unique<TForm4>();
  form->show();
  QCoreApplication::processEvents();
  return form;
}

struct Enabled {
  bool edits, list, b1, b2, b3;
};

void CheckEnabled(const TForm4& f, Enabled e) {
  QCOMPARE(f.Edit1->isEnabled(), e.edits);
  QCOMPARE(f.Edit2->isEnabled(), e.edits);
  QCOMPARE(f.ComboBox1->isEnabled(), e.list);
  QCOMPARE(f.Button1->isEnabled(), e.b1);
  QCOMPARE(f.Button2->isEnabled(), e.b2);
  QCOMPARE(f.Button3->isEnabled(), e.b3);
  // The menu items follow their buttons throughout.
  QCOMPARE(f.N2->isEnabled(), e.b1);
  QCOMPARE(f.N3->isEnabled(), e.b2);
  QVERIFY(f.N7->isEnabled() && f.N1->isEnabled() && f.N5->isEnabled() && f.N6->isEnabled());
}

void Choose(TForm4& f, int index) {
  f.ComboBox1->setCurrentIndex(index);
  emit f.ComboBox1->activated(index);
}

// Types `text` into `w` one character at a time, as a keyboard would.
void Type(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

QStringList LabelTexts(const TForm4& f) {
  QStringList t;
  for (int n = 1; n <= 14; ++n) t << f.SizeLabel(n)->text();
  return t;
}

const QStringList kDrill25x14 = {"2,5", "28", "14,74", "84", "7,5", "1,29", "1,29",
                                 "1,29", "4",  "90",    "20", "60",  "0,54", "0,54"};

bool ImportOffered() {
  TForm4 f;
  return f.N8->isEnabled();
}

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
  void listEntryWithoutIdFails();
  void newDrillReachesTheCatalogue();
  void refusedSizesAreNeverCalculated();
  void drawingEnablesCloseOnlyOnSuccess();
  void drawingTellsHowTheSheetIsLaidOut();
  void exitAsksAndEndsOnlyOnYes();
  void unopenableCatalogueLeavesTheWindowUsable();
  void importOfALegacyCatalogue();
};

void DesignWindowTest::startsInNoModeWithTheListFilled() {
  TempCatalogue cat;
  cat.design({{2.5, 14}, {3, 20}});
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  QVERIFY(rec.messages.empty());
  QVERIFY(!f->RadioButton1->isChecked() && !f->RadioButton2->isChecked());
  CheckEnabled(*f, {false, false, false, false, false});
  QCOMPARE(f->ComboBox1->count(), 2);
  QCOMPARE(f->ComboBox1->itemText(0), QString("000.000-01  Сверло"));
  QCOMPARE(f->ComboBox1->itemText(1), QString("000.000-02  Сверло"));
  QCOMPARE(f->ComboBox2->count(), 2);
  QVERIFY(!f->ComboBox2->isVisible());
  QCOMPARE(f->ComboBox1->currentText(), QString());
  for (int n = 1; n <= 14; ++n) QCOMPARE(f->SizeLabel(n)->text(), QString("xxx"));

  // Tab order: the mode buttons, the list, the edits; then draw, close, compute.
  const QList<QWidget*> order = {f->RadioButton1, f->RadioButton2, f->ComboBox1, f->Edit1,
                                 f->Edit2,        f->Button2,      f->Button3,   f->Button1};
  QList<QWidget*> chain;
  QWidget* w = f->RadioButton1;
  for (int i = 0; i < 100 && chain.size() < order.size(); ++i, w = w->nextInFocusChain())
    if (order.contains(w) && !chain.contains(w)) chain << w;
  QCOMPARE(chain, order);

  // Showing the window again (after a modal window, say) does not reset it.
  f->RadioButton1->click();
  f->hide();
  f->show();
  QCoreApplication::processEvents();
  QVERIFY(f->RadioButton1->isChecked());
}

void DesignWindowTest::modeChangesFollowTheStateTable() {
  TempCatalogue cat;
  cat.design({{2.5, 14}});
  MessageRecorder rec;
  auto f = ShownDesignWindow();

  // New drill with both values zero: "Рассчитать сверло" stays as it was...
  f->RadioButton1->click();
  CheckEnabled(*f, {true, false, false, false, false});
  // ...a change of the diameter's text alone does not enable it, the depth's does.
  f->Edit1->setText("3");
  QVERIFY(!f->Button1->isEnabled());
  f->Edit2->setText("2");
  CheckEnabled(*f, {true, false, true, false, false});

  // Earlier drill with an empty list text: "Вычертить" stays as it was.
  f->RadioButton2->click();
  QVERIFY(!f->RadioButton1->isChecked());
  CheckEnabled(*f, {false, true, false, false, false});
  QCOMPARE(f->focusWidget(), static_cast<QWidget*>(f->ComboBox1));
  Choose(*f, 0);
  CheckEnabled(*f, {false, true, false, true, false});

  // Back to New drill: a stored non-zero value enables the command at once.
  f->HoleDiameter = 0;
  f->HoleDepth = 7;
  f->RadioButton1->click();
  CheckEnabled(*f, {true, false, true, false, false});
  // Earlier drill again: the list text chosen last enables drawing.
  f->RadioButton2->click();
  CheckEnabled(*f, {false, true, false, true, false});

  // Clicking the selected mode button again runs its rules again.
  f->Button3->setEnabled(true);
  f->RadioButton2->click();
  QVERIFY(f->RadioButton2->isChecked());
  QVERIFY(!f->Button3->isEnabled());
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
    f->RadioButton1->click();
    QLineEdit* edit = diameter ? f->Edit1 : f->Edit2;
    rec.clear();
    f->HoleDiameter = 11;
    f->HoleDepth = 11;
    edit->setText(text);
    if (edit == f->Edit1)
      f->Edit1Exit();
    else
      f->Edit2Exit();
    const double value = edit == f->Edit1 ? f->HoleDiameter : f->HoleDepth;
    QCOMPARE(value, std::isnan(stored) ? 11.0 : stored);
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
  QApplication::setActiveWindow(f.get());
  QVERIFY(QTest::qWaitForWindowActive(f.get()));
  f->RadioButton1->click();
  f->Edit1->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(f->Edit1, "3,5");
  f->Edit2->setFocus(Qt::TabFocusReason);  // leaves the diameter edit
  QCOMPARE(f->HoleDiameter, 3.5);
  QVERIFY(rec.messages.empty());
  QTest::keyClicks(f->Edit2, "abc");
  f->Edit1->setFocus(Qt::TabFocusReason);  // leaves the depth edit: a wrong number
  QCOMPARE(rec.texts(), QStringList{"Ошибка ввода данных!"});
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->Edit2));
  QCOMPARE(f->HoleDepth, 0.0);
  // The diameter edit never got the focus for good, so it was not read again.
  QCOMPARE(rec.messages.size(), size_t(1));
}

void DesignWindowTest::drillListChoiceAndTyping() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}, {3, 20}, {10, 50}});
  // A designation shared by two rows, and one that is empty.
  cat.exec(QString("UPDATE \"Детали\" SET \"обозначение_детали\"='000.000-01' WHERE id=%1").arg(ids[1]));
  cat.exec(QString("UPDATE \"Детали\" SET \"обозначение_детали\"='' WHERE id=%1").arg(ids[2]));
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  f->RadioButton2->click();
  QCOMPARE(f->ComboBox1->itemText(2), QString("  Сверло"));

  // Choosing the second of two equal designations shows its own drill.
  Choose(*f, 1);
  QCOMPARE(f->SelectedDrillId, ids[1]);
  QCOMPARE(f->SelectedDrillText, QString("000.000-01  Сверло"));
  QCOMPARE(f->SizeLabel(1)->text(), QString("3"));
  QCOMPARE(f->SizeLabel(3)->text(), QString("21,05"));
  QVERIFY(f->Button2->isEnabled() && f->N3->isEnabled());

  // Typing that begins no entry is undone at once.
  QLineEdit* line = f->ComboBox1->lineEdit();
  line->end(false);
  Type(line, "x");
  QCOMPARE(f->ComboBox1->currentText(), QString("000.000-01  Сверло"));
  QCOMPARE(f->SelectedDrillId, ids[1]);
  QTest::keyClick(line, Qt::Key_Backspace);
  QCOMPARE(f->ComboBox1->currentText(), QString("000.000-01  Сверло"));

  // Typed text that begins entries (letter case ignored) chooses the first.
  line->selectAll();
  Type(line, "000");
  QCOMPARE(f->SelectedDrillId, ids[0]);
  QCOMPARE(f->ComboBox1->currentText(), QString("000.000-01  Сверло"));
  QCOMPARE(line->selectedText(), QString(".000-01  Сверло"));
  line->selectAll();
  Type(line, "  с");
  QCOMPARE(f->SelectedDrillId, ids[2]);
  QCOMPARE(f->ComboBox1->currentText(), QString("  Сверло"));
  QCOMPARE(f->SizeLabel(1)->text(), QString("10"));

  // Choosing by keys is a choice like a click.
  QTest::keyClick(f->ComboBox1, Qt::Key_Up);
  QCOMPARE(f->SelectedDrillId, ids[1]);
  QCOMPARE(f->SizeLabel(1)->text(), QString("3"));
  QVERIFY(rec.messages.empty());
}

void DesignWindowTest::listEntryWithoutIdFails() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}, {3, 20}});
  cat.exec(QString("UPDATE \"Детали\" SET id=NULL WHERE id=%1").arg(ids[1]));
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  f->RadioButton2->click();
  Choose(*f, 0);
  QCOMPARE(f->SelectedDrillId, ids[0]);
  f->Button2->setEnabled(false);
  Choose(*f, 1);
  QCOMPARE(rec.messages.size(), size_t(1));
  QCOMPARE(rec.messages[0].kind, MessageKind::Error);
  QCOMPARE(rec.messages[0].title, QString("Вирдал"));
  QCOMPARE(f->SelectedDrillId, ids[0]);
  QVERIFY(f->Button2->isEnabled());
  QCOMPARE(f->SizeLabel(1)->text(), QString("2,5"));  // still the earlier drill
}

void DesignWindowTest::newDrillReachesTheCatalogue() {
  TempCatalogue cat;
  cat.design({{3, 20}});
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  f->RadioButton1->click();
  f->Edit1->setText("2,5");
  f->Edit1Exit();
  f->Edit2->setText("14");
  f->Edit2Exit();
  QVERIFY(f->Button1->isEnabled());
  f->N2->trigger();  // the menu item runs the button's handler
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));

  auto check = cat.open();
  const auto list = check->drillList();
  QCOMPARE(list.size(), size_t(2));
  QCOMPARE(list[1].text, QString("000.000-02  Сверло"));
  QCOMPARE(list[1].idText.toInt(), f->SelectedDrillId);
  QCOMPARE(f->Sizes.р3, 14.74);
  // The labels show the sizes read back; the list is refilled with no choice.
  QCOMPARE(LabelTexts(*f), kDrill25x14);
  QCOMPARE(f->ComboBox1->count(), 2);
  QCOMPARE(f->ComboBox1->currentText(), QString());
  QVERIFY(f->Button2->isEnabled());

  // Earlier drill keeps "Вычертить" for the new drill although the text is empty.
  f->RadioButton2->click();
  QVERIFY(f->Button2->isEnabled() && f->N3->isEnabled());

  // The same inputs again store a second drill with the next designation.
  f->RadioButton1->click();
  const int first = f->SelectedDrillId;
  f->Button1->click();
  QVERIFY(f->SelectedDrillId != first);
  QCOMPARE(cat.open()->drillList().back().text, QString("000.000-03  Сверло"));
}

void DesignWindowTest::refusedSizesAreNeverCalculated() {
  TempCatalogue cat;
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  f->RadioButton1->click();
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
      {"2,5", "abc", "Ошибка ввода данных!", false},
  };
  for (const auto& c : cases) {
    f->Edit1->setText("3");
    f->Edit1Exit();
    f->Edit1->setText(QString::fromUtf8(c.diameter));
    f->Edit1Exit();
    f->Edit2->setText(QString::fromUtf8(c.depth));
    f->Edit2Exit();
    rec.clear();
    f->Button1->click();
    QCOMPARE(rec.texts(), QStringList{QString::fromUtf8(c.message)});
    QCOMPARE(rec.beeps, 1);
    QCOMPARE(f->focusWidget(), static_cast<QWidget*>(c.inDiameter ? f->Edit1 : f->Edit2));
  }
  QCOMPARE(cat.open()->drillList().size(), size_t(0));
  // Mended, the same window designs.
  f->Edit2->setText("14");
  f->Edit2Exit();
  rec.clear();
  f->Button1->click();
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));
  QCOMPARE(cat.open()->drillList().size(), size_t(1));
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
  f->RadioButton2->click();
  Choose(*f, 0);

  // A CAD program that refuses: the error shows, the cursor is back, no close.
  log->failAt = "AddDocument";
  f->Button2->click();
  QCOMPARE(rec.messages.size(), size_t(1));
  QCOMPARE(rec.messages[0].kind, MessageKind::Error);
  QVERIFY(rec.messages[0].text.contains("AddDocument"));
  QVERIFY(QApplication::overrideCursor() == nullptr);
  QVERIFY(!f->Button3->isEnabled());
  QVERIFY(log->script.empty());

  // A drawing delivered: the whole script in one call, then close is usable.
  rec.clear();
  log->failAt.clear();
  log->calls.clear();
  f->N3->trigger();
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));
  QCOMPARE(log->calls, (std::vector<std::string>{"ConnectAutoCad", "ShowAutoCad", "AddDocument",
                                                 "SendCommand"}));
  QVERIFY(log->script.rfind("_.-layer\r_s\rOsnovnie\r\r_.line\r600,450\r", 0) == 0);
  QVERIFY(f->Button3->isEnabled());
  QVERIFY(QApplication::overrideCursor() == nullptr);
  QCOMPARE(made, 1);  // one link for the run

  f->Button3->click();
  QCOMPARE(log->calls.back(), std::string("CloseAutoCad"));
  QVERIFY(f->Button3->isEnabled());  // stays until the next mode change
  f->RadioButton1->click();
  QVERIFY(!f->Button3->isEnabled());

  // A drill whose sizes row is gone: nothing is sent.
  cat.exec(QString("DELETE FROM \"Размеры\" WHERE id=%1").arg(ids[0]));
  log->calls.clear();
  f->RadioButton2->click();
  f->Button2->click();
  QVERIFY2(rec.messages.size() == 1, qPrintable(rec.texts().join("; ")));
  QVERIFY(!f->Button3->isEnabled());
  QVERIFY(std::find(log->calls.begin(), log->calls.end(), "SendCommand") == log->calls.end());
  SetCadLinkMaker(nullptr);
}

// The built-in engine's drawing window on a template of the test's own.
struct WindowLinkOnTemplate : DrawingWindowLink {
  WindowLinkOnTemplate(QWidget* parent, std::string templ) : DrawingWindowLink(parent), templ_(std::move(templ)) {}
  void AddDocument(const std::string&) override { DrawingWindowLink::AddDocument(templ_); }
  std::string templ_;
};

// A drill the classic sheet cannot hold: auto draws it fitted and the
// drawing window's messages say so with the scales; with Layout=classic the
// design window first asks, and No sends nothing.
void DesignWindowTest::drawingTellsHowTheSheetIsLaidOut() {
  TempCatalogue cat;
  cat.design({{6, 36}});
  MessageRecorder rec;
  QTemporaryDir dir;
  const QString templ = dir.filePath("Shablon.dxf");
  cad::WriteDxf(cad::MakeTemplate(), templ.toStdString());
  SetCadLinkMaker([&](const QString&, QWidget* parent) {
    return std::make_unique<WindowLinkOnTemplate>(parent, templ.toStdString());
  });
  auto f = ShownDesignWindow();
  f->RadioButton2->click();
  Choose(*f, 0);
  f->Button2->click();
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));
  auto* link = dynamic_cast<DrawingWindowLink*>(f->AcadApp.get());
  QVERIFY(link && link->window());
  const QString messages = link->window()->messages();
  QVERIFY2(messages.startsWith("Классическая раскладка листа для этого сверла не годится: лист разложен по "
                               "сверлу, масштабы: главный вид "),
           qPrintable(messages));
  link->CloseAutoCad();

  auto log = std::make_shared<FakeCadLink::Log>();
  SetCadLinkMaker([&](const QString&, QWidget*) { return std::make_unique<FakeCadLink>(log); });
  f->AcadApp.reset();
  QSettings(kOrganization, kApplication).setValue("Layout", "classic");
  for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
    rec.clear();
    log->calls.clear();
    log->script.clear();
    rec.answer = answer;
    f->Button2->click();
    QCOMPARE(rec.messages.size(), size_t(1));
    QCOMPARE(rec.messages[0].kind, MessageKind::Confirmation);
    QVERIFY2(rec.messages[0].text.contains("проверка листа нашла грубых нарушений: "),
             qPrintable(rec.messages[0].text));
    QVERIFY(QApplication::overrideCursor() == nullptr);
    if (answer == QMessageBox::No) {
      QVERIFY(log->calls.empty());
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
  QSignalSpy ended(f.get(), &TForm4::terminateRequested);
  rec.answer = QMessageBox::No;
  f->N6->trigger();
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
  QCOMPARE(rec.messages.size(), size_t(1));
  QCOMPARE(rec.messages[0].kind, MessageKind::Error);
  QVERIFY(!rec.messages[0].text.isEmpty());
  QCOMPARE(f->ComboBox1->count(), 0);
  CheckEnabled(*f, {false, false, false, false, false});
  f->RadioButton1->click();
  f->Edit2->setText("14");
  f->Button1->click();  // the calculation fails the same way, the window stays usable
  QCOMPARE(rec.messages.size(), size_t(2));
  QVERIFY(f->RadioButton1->isChecked() && f->Edit1->isEnabled());
}

void DesignWindowTest::importOfALegacyCatalogue() {
  if (!ImportOffered()) QSKIP("this build has no .mdb import");
  TempCatalogue cat;
  QTemporaryDir dir;
  const QString mdb = dir.filePath("sverla.mdb");
  QVERIFY(QFile::copy(VIRDAL_FIXTURES "/sverla.mdb", mdb));
  QString chosen = mdb;
  TForm4::SetImportFileChooser([&](QWidget*) { return chosen; });
  MessageRecorder rec;
  auto f = ShownDesignWindow();

  // Into the empty catalogue: every row with its own id, the list refilled.
  f->N8->trigger();
  QCOMPARE(rec.messages.size(), size_t(1));
  QCOMPARE(rec.messages[0].kind, MessageKind::Information);
  QVERIFY2(rec.messages[0].text.contains("3") && rec.messages[0].text.contains("5"),
           qPrintable(rec.messages[0].text));
  QCOMPARE(f->ComboBox1->count(), 5);
  QCOMPARE(f->ComboBox1->itemText(3), QString("  Сверло"));
  QCOMPARE(f->ComboBox2->itemText(4), QString("999"));

  // Into a catalogue that has drills: only after the user agrees.
  rec.clear();
  rec.answer = QMessageBox::No;
  f->N8->trigger();
  QCOMPARE(rec.messages.size(), size_t(1));
  QCOMPARE(rec.messages[0].kind, MessageKind::Confirmation);
  QCOMPARE(cat.open()->drillList().size(), size_t(5));
  rec.clear();
  rec.answer = QMessageBox::Yes;
  f->N8->trigger();
  QCOMPARE(rec.messages.size(), size_t(2));
  QCOMPARE(f->ComboBox1->count(), 10);

  // A file that is no catalogue: the error, and nothing written.
  rec.clear();
  chosen = dir.filePath("broken.mdb");
  QFile broken(chosen);
  QVERIFY(broken.open(QIODevice::WriteOnly));
  broken.write("not an Access file");
  broken.close();
  f->N8->trigger();
  QCOMPARE(rec.messages.back().kind, MessageKind::Error);
  QCOMPARE(cat.open()->drillList().size(), size_t(10));
  QVERIFY(QApplication::overrideCursor() == nullptr);
  TForm4::SetImportFileChooser(nullptr);
}

int RunDesignWindowTests(int argc, char** argv) {
  DesignWindowTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "DesignWindowTest.moc"
