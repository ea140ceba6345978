// A designer's day in the windows, by keyboard where a keyboard is used: the
// mode buttons and the drill list, Return in the depth, another catalogue
// opened and made, the settings, the windows' places on a small screen, the
// deletion question.

#include "shell/CadLinkFactory.h"
#include "shell/CatalogueDialog.h"
#include "shell/DesignWindow.h"
#include "shell/DrawingsExport.h"
#include "shell/DrillTableWindow.h"
#include "shell/Program.h"
#include "shell/Settings.h"
#include "shell/WindowPlaces.h"
#include "tests/shell/ShellTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QTranslator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace virdal;
using namespace virdal::test;

namespace {

QWidget* Focused() { return QApplication::focusWidget(); }

bool ListHasFocus(const DesignControls& c) {
  return Focused() == c.drillList || Focused() == c.drillList->lineEdit();
}

// Types `text` on whatever has the focus, key by key.
void TypeKeys(const QString& text) {
  for (const QChar ch : text) QTest::keyClick(Focused(), char(ch.unicode()));
}

std::unique_ptr<DesignWindow> ActiveDesignWindow() {
  auto w = std::make_unique<DesignWindow>();
  w->show();
  if (!QTest::qWaitFor([&] { return MakeActive(*w); }, 30000))
    qWarning("the design window did not become active");
  QCoreApplication::processEvents();  // the reset after the first showing
  return w;
}

// How long a step may take to show (the windows' own work on a loaded machine).
constexpr int kWait = 30000;

// Runs `answer` on the modal dialog named `name` once it is up, while the
// caller's step opens it; given up after kWait, so that a step that failed
// leaves nothing to answer the next test's dialogs.
void WhenDialogOpens(const QString& name, std::function<void(QWidget*)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, answer, name, tries] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (++*tries > 1500) {
      timer->stop();
      timer->deleteLater();
      return;
    }
    if (!dialog || !dialog->isVisible() || dialog->objectName() != name) return;
    // Keys go where the focus is only in the active window; on a loaded
    // machine the platform's word of an earlier window's going can come after
    // the dialog showed and leave no window active: give it the focus, as a
    // window manager does.
    if (!MakeActive(*dialog)) return;
    timer->stop();
    timer->deleteLater();
    answer(dialog);
  });
  timer->start();
}

// The control of `dialog` the keyboard types into.
QWidget* KeysOf(QWidget* dialog) { return dialog->focusWidget() ? dialog->focusWidget() : dialog; }

// A key for the window's shortcuts, sent where the keyboard sends it.
void WindowKey(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  if (!QTest::qWaitFor([&] { return MakeActive(window); }, kWait))
    qWarning("the window did not become active");
  QTest::keyClick(Focused() ? Focused() : &window, key, modifiers);
}

void ClearDaySettings() {
  QSettings s(kOrganization, kApplication);
  for (const char* key : {"CadLink", "Layout", "PngResolution", "DrawingsFolder", "Database",
                          "RecentCatalogues", "Windows"})
    s.remove(key);
}

// Opens the catalogue at `where` the way a designer does: Ctrl+O (Ctrl+N for
// a new one), the place typed into the dialog, Return.
void OpenByKeys(DesignWindow& w, const QString& where, bool create = false) {
  WhenDialogOpens("catalogueDialog", [where](QWidget* dialog) {
    QTest::keyClick(KeysOf(dialog), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(KeysOf(dialog), where);
    QTest::keyClick(KeysOf(dialog), Qt::Key_Return);
  });
  WindowKey(w, create ? Qt::Key_N : Qt::Key_O, Qt::ControlModifier);
}

}  // namespace

class DayWindowsTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { ClearDaySettings(); }
  void cleanup() {
    ClearDaySettings();
    SetCadLinkMaker(nullptr);
  }
  void modeButtonsAndTheListByKeyboard();
  void returnInTheDepthCalculates();
  void anotherCatalogueOpenedMadeAndRemembered();
  void aCatalogueThatCannotBeOpenedLeavesTheOpenOne();
  void settingsAppliedAtOnce();
  void noAutoCadOffersTheBuiltInEngine();
  void windowsFitTheScreenAndOpenWhereTheyWereLeft();
  void deletionNamesTheDrillAndDefaultsToNo();
  void fileDialogsNameFoldersInRussian();
  void drawingsDialogTakesAResolutionOverTheLargestWithAWord();
};

void DayWindowsTest::modeButtonsAndTheListByKeyboard() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}, {3, 20}, {4, 25}});
  MessageRecorder rec;
  auto w = ActiveDesignWindow();
  const DesignControls c(*w);
  // A fresh start: neither mode chosen; Down from the first button chooses
  // the earlier-drill mode, and the focus goes on into the list.
  QVERIFY(!c.newDrill->isChecked() && !c.earlierDrill->isChecked());
  c.newDrill->setFocus(Qt::TabFocusReason);
  QTest::keyClick(Focused(), Qt::Key_Down);
  QVERIFY(c.earlierDrill->isChecked() && c.drillList->isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(ListHasFocus(c), kWait);
  TypeKeys("000.000-02");
  QCOMPARE(w->selectedDrillId(), ids[1]);

  // Up: the new-drill mode, the cursor in the diameter.
  QTest::keyClick(Focused(), Qt::Key_Tab, Qt::ShiftModifier);
  QCOMPARE(Focused(), static_cast<QWidget*>(c.earlierDrill));
  QTest::keyClick(Focused(), Qt::Key_Up);
  QVERIFY(c.newDrill->isChecked());
  QTRY_COMPARE_WITH_TIMEOUT(Focused(), static_cast<QWidget*>(c.diameter), kWait);

  // Down again: the list shows 000.000-02 with its whole text selected, so
  // the designation typed at once replaces it.
  c.newDrill->setFocus(Qt::TabFocusReason);
  QTest::keyClick(Focused(), Qt::Key_Down);
  QTRY_VERIFY_WITH_TIMEOUT(ListHasFocus(c), kWait);
  QCOMPARE(c.drillList->currentText(), QString("000.000-02  Сверло"));
  QCOMPARE(c.drillList->lineEdit()->selectedText(), c.drillList->currentText());
  TypeKeys("000.000-03");
  QCOMPARE(w->selectedDrillId(), ids[2]);
  QCOMPARE(c.drillList->currentText(), QString("000.000-03  Сверло"));

  // A click on «Спроектировать новое сверло» puts the cursor in the diameter.
  QTest::mouseClick(c.newDrill, Qt::LeftButton, {}, QPoint(4, c.newDrill->height() / 2));
  QVERIFY(c.newDrill->isChecked());
  QCOMPARE(Focused(), static_cast<QWidget*>(c.diameter));
  QVERIFY(rec.messages.empty());
}

void DayWindowsTest::returnInTheDepthCalculates() {
  TempCatalogue cat;
  cat.design({{3, 20}});
  MessageRecorder rec;
  auto w = ActiveDesignWindow();
  const DesignControls c(*w);
  QTest::mouseClick(c.newDrill, Qt::LeftButton, {}, QPoint(4, c.newDrill->height() / 2));
  TypeKeys("2,5");
  QTest::keyClick(Focused(), Qt::Key_Tab);
  QCOMPARE(Focused(), static_cast<QWidget*>(c.depth));
  // A depth that is no number: its message, and nothing calculated.
  TypeKeys("x");
  QTest::keyClick(Focused(), Qt::Key_Return);
  QCOMPARE(rec.texts(), QStringList{"Ошибка ввода данных!"});
  QCOMPARE(cat.value("SELECT COUNT(*) FROM \"Детали\"").toInt(), 1);
  QCOMPARE(Focused(), static_cast<QWidget*>(c.depth));
  rec.clear();
  QTest::keyClick(Focused(), Qt::Key_Backspace);
  TypeKeys("14");
  QTest::keyClick(Focused(), Qt::Key_Return);
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join('\n')));
  QCOMPARE(cat.value("SELECT COUNT(*) FROM \"Детали\"").toInt(), 2);
  QCOMPARE(w->holeDepth(), 14.0);
  QCOMPARE(w->sizeLabel(1)->text(), QString("2,5"));
  QVERIFY(c.draw->isEnabled());
}

void DayWindowsTest::anotherCatalogueOpenedMadeAndRemembered() {
  TempCatalogue first;
  first.design({{2.5, 14}});
  TempCatalogue other;  // the override now names this one: put it back
  other.design({{3, 20}, {4, 25}});
  const QString otherPath = other.path();
  SetDatabaseOverride(first.path());
  MessageRecorder rec;
  Program p(1);
  p.design.show();
  QApplication::setActiveWindow(&p.design);
  QVERIFY(QTest::qWaitForWindowActive(&p.design));
  QCoreApplication::processEvents();
  const DesignControls c(p.design);
  QCOMPARE(c.drillList->count(), 1);
  QVERIFY(p.design.windowTitle().startsWith("Проектирование сверла"));
  // Given by --db, the first catalogue is not the next start's.
  QVERIFY(!QSettings(kOrganization, kApplication).contains("Database"));

  OpenByKeys(p.design, QDir::toNativeSeparators(otherPath));
  QTRY_COMPARE_WITH_TIMEOUT(c.drillList->count(), 2, kWait);
  QCOMPARE(c.drillList->itemText(0), QString("000.000-01  Сверло"));
  QVERIFY(!c.newDrill->isChecked() && !c.earlierDrill->isChecked() && !c.draw->isEnabled());
  const QString shown = QDir::toNativeSeparators(otherPath);
  QCOMPARE(p.design.windowTitle(), "Проектирование сверла — " + shown);
  QCOMPARE(p.design.findChild<QLabel*>("catalogueLabel")->text(), "Каталог: " + shown);
  QCOMPARE(DatabaseSetting(), otherPath);
  QCOMPARE(QSettings(kOrganization, kApplication).value("Database").toString(), otherPath);
  QCOMPARE(RecentCatalogues(), (QStringList{otherPath, first.path()}));
  QVERIFY(rec.messages.empty());

  // The drill table shows the catalogue switched to.
  int tableRows = -1;
  WhenDialogOpens("drillTableWindow", [&](QWidget* table) {
    tableRows = table->findChild<QTableView*>()->model()->rowCount();
    QTest::keyClick(KeysOf(table), Qt::Key_Escape);
  });
  c.drillTableAction->trigger();
  QCOMPARE(tableRows, 2);

  // A new catalogue: made, told, and empty.
  const QString made = QFileInfo(otherPath).absolutePath() + "/novyi.db";
  OpenByKeys(p.design, made, true);
  QTRY_COMPARE_WITH_TIMEOUT(c.drillList->count(), 0, kWait);
  QVERIFY(QFile::exists(made));
  QCOMPARE(rec.messages.size(), size_t(1));
  QVERIFY(rec.messages[0].text.startsWith("Создан новый, пустой каталог сверл"));
  QVERIFY(rec.messages[0].text.contains(QDir::toNativeSeparators(made)));
  // «Создать…» never opens a file that is there.
  rec.clear();
  OpenByKeys(p.design, otherPath, true);
  QTRY_COMPARE_WITH_TIMEOUT(rec.messages.size(), size_t(1), kWait);
  QVERIFY(rec.messages[0].text.contains("уже есть"));
  QCOMPARE(DatabaseSetting(), made);

  // The recent catalogues, newest first, five at most, each opening its own.
  for (int i = 0; i < 6; ++i) RememberOpenedCatalogue(QString("/x/%1.db").arg(i), false);
  RememberOpenedCatalogue(otherPath, false);
  QCOMPARE(RecentCatalogues().size(), kRecentCatalogueCount);
  QCOMPARE(RecentCatalogues().front(), otherPath);
  auto* recent = p.design.findChild<QMenu*>("recentMenu");
  emit recent->aboutToShow();
  QCOMPARE(recent->actions().size(), kRecentCatalogueCount);
  recent->actions().front()->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(c.drillList->count(), 2, kWait);
  SetDatabaseOverride(QString());
}

void DayWindowsTest::aCatalogueThatCannotBeOpenedLeavesTheOpenOne() {
  TempCatalogue cat;
  cat.design({{2.5, 14}, {3, 20}});
  MessageRecorder rec;
  auto w = ActiveDesignWindow();
  const DesignControls c(*w);
  QTest::mouseClick(c.earlierDrill, Qt::LeftButton, {}, QPoint(4, c.earlierDrill->height() / 2));
  TypeKeys("000.000-02");
  const int chosen = w->selectedDrillId();
  const QString title = w->windowTitle();
  // What the catalogue's rules refuse, as they word it; nothing changes.
  const QString missing = QFileInfo(cat.path()).absolutePath() + "/missing.db";
  for (const QString& where : {QString(":memory:"), QString("/dev/null"), QDir::tempPath(), missing}) {
    rec.clear();
    OpenByKeys(*w, where);
    QTRY_COMPARE_WITH_TIMEOUT(rec.messages.size(), size_t(1), kWait);
    QCOMPARE(rec.messages[0].kind, MessageKind::Error);
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(w->selectedDrillId(), chosen);
    QCOMPARE(c.drillList->count(), 2);
    QCOMPARE(DatabaseSetting(), cat.path());
  }
  QVERIFY(!QFile::exists(missing));
  QVERIFY(rec.messages[0].text.contains("«Каталог → Создать…»"));
  // A password typed into an address is never stored.
  RememberOpenedCatalogue("postgresql://ivan:secret@server:5432/drills", true);
  QCOMPARE(RecentCatalogues().front(), QString("postgresql://ivan@server:5432/drills"));
  QVERIFY(!QSettings(kOrganization, kApplication).value("Database").toString().contains("secret"));
}

void DayWindowsTest::settingsAppliedAtOnce() {
  TempCatalogue cat;
  MessageRecorder rec;
  auto w = ActiveDesignWindow();
  const DesignControls c(*w);
  QCOMPARE(c.draw->text(), QString("Вычертить"));
  QVERIFY(c.closeCad->isHidden());
  // The script link, 300 dpi, by keys in the dialog.
  bool linkFirst = false;
  WhenDialogOpens("settingsDialog", [&](QWidget* dialog) {
    linkFirst = KeysOf(dialog) == dialog->findChild<QComboBox*>("cadLinkBox");
    QTest::keyClick(KeysOf(dialog), Qt::Key_End);  // the last kind: the script
    dialog->findChild<QSpinBox*>("pngBox")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(KeysOf(dialog), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(KeysOf(dialog), "300");
    QTest::keyClick(KeysOf(dialog), Qt::Key_Return);
  });
  w->findChild<QAction*>("settingsAction")->trigger();
  QVERIFY(linkFirst);
  QCOMPARE(CadLinkSetting(), QString("script"));
  QCOMPARE(PngResolutionSetting(), 300);
  QCOMPARE(c.draw->text(), QString("Записать сценарий"));
  QVERIFY(c.closeCad->isHidden());
  // AutoCAD named as the link: its own words, «Закрыть AutoCad » back.
  StoreSetting("CadLink", "com");
  WhenDialogOpens("settingsDialog", [](QWidget* d) { QTest::keyClick(KeysOf(d), Qt::Key_Return); });
  w->findChild<QAction*>("settingsAction")->trigger();
  QCOMPARE(c.draw->text(), QString("Вычертить в AutoCad"));
  QVERIFY(!c.closeCad->isHidden());
  // Cancelled: nothing stored.
  WhenDialogOpens("settingsDialog", [](QWidget* d) {
    QTest::keyClick(KeysOf(d), Qt::Key_Home);
    QTest::keyClick(KeysOf(d), Qt::Key_Escape);
  });
  w->findChild<QAction*>("settingsAction")->trigger();
  QCOMPARE(CadLinkSetting(), QString("com"));
  QVERIFY(rec.messages.empty());
}

namespace {
struct MissingAutoCad : FakeCadLink {
  using FakeCadLink::FakeCadLink;
  void ConnectAutoCad() override {
    Call("ConnectAutoCad");
    throw CadProgramNotFound("Не удалось подключиться к AutoCAD [HRESULT 0x800401F3]");
  }
};
}  // namespace

void DayWindowsTest::noAutoCadOffersTheBuiltInEngine() {
  TempCatalogue cat;
  cat.design({{2.5, 14}});
  StoreSetting("CadLink", "com");
  QStringList kinds;
  const auto log = std::make_shared<FakeCadLink::Log>();
  SetCadLinkMaker([&](const QString& kind, QWidget*) -> std::unique_ptr<CadLink> {
    kinds << kind;
    if (kind == "com") return std::make_unique<MissingAutoCad>(log);
    return std::make_unique<FakeCadLink>(log);
  });
  for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
    MessageRecorder rec;
    rec.answer = answer;
    kinds.clear();
    auto w = ActiveDesignWindow();
    const DesignControls c(*w);
    QTest::mouseClick(c.earlierDrill, Qt::LeftButton, {}, QPoint(4, c.earlierDrill->height() / 2));
    TypeKeys("000.000-01");
    QTest::mouseClick(c.draw, Qt::LeftButton);
    QCOMPARE(rec.messages.size(), size_t(1));
    QCOMPARE(rec.messages[0].kind, MessageKind::Confirmation);
    QVERIFY(rec.messages[0].text.startsWith("AutoCAD на этом компьютере не найден"));
    QVERIFY(!rec.messages[0].text.contains("HRESULT"));
    if (answer == QMessageBox::No) {
      QCOMPARE(kinds, QStringList{"com"});
      QCOMPARE(CadLinkSetting(), QString("com"));
    } else {
      QCOMPARE(kinds, (QStringList{"com", "engine"}));
      QCOMPARE(CadLinkSetting(), QString("engine"));
      QCOMPARE(c.draw->text(), QString("Вычертить"));
      QVERIFY(c.closeCad->isHidden());
      QCOMPARE(log->calls.back(), std::string("SendCommand"));
    }
  }
}

void DayWindowsTest::windowsFitTheScreenAndOpenWhereTheyWereLeft() {
  TempCatalogue cat;
  MessageRecorder rec;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  {
    // The first start: centred on the screen.
    auto w = ActiveDesignWindow();
    QTRY_VERIFY_WITH_TIMEOUT(area.contains(w->frameGeometry()), kWait);
    QVERIFY(std::abs(w->geometry().center().x() - area.center().x()) <= 10);
    // Larger than the screen (as at 150 % on a small one): brought into it,
    // title bar and all, when shown.
    w->hide();
    w->resize(area.width() + 300, area.height() + 200);
    w->move(area.x() - 50, area.y() - 80);
    w->show();
    QTRY_VERIFY_WITH_TIMEOUT(area.contains(w->frameGeometry()), kWait);
    w->setGeometry(area.x() + 30, area.y() + 40, 500, 400);
    w->hide();
  }
  {
    // Where it was left.
    auto w = ActiveDesignWindow();
    QCOMPARE(w->size(), QSize(500, 400));
    QCOMPARE(w->geometry().topLeft(), QPoint(area.x() + 30, area.y() + 40));
    // Left partly off the screen: back onto it at the next start.
    w->move(area.right() - 100, area.bottom() - 100);
    w->hide();
  }
  auto w = ActiveDesignWindow();
  QTRY_VERIFY_WITH_TIMEOUT(area.contains(w->frameGeometry()), kWait);
  QCOMPARE(w->size(), QSize(500, 400));
}

void DayWindowsTest::deletionNamesTheDrillAndDefaultsToNo() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}, {3, 20}});
  MessageRecorder rec;
  rec.answer = QMessageBox::No;
  DesignWindow design;
  DrillTableWindow table(design.catalogue());
  QTimer::singleShot(0, &table, [&] {
    if (!QTest::qWaitFor([&] { return MakeActive(table); }, kWait))
      qWarning("the table window did not become active");
    auto* grid = table.findChild<QTableView*>();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);  // the second drill
    QToolButton* remove = nullptr;
    for (auto* b : table.findChildren<QToolButton*>())
      if (b->toolTip() == "Удалить запись") remove = b;
    QVERIFY(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    table.reject();
  });
  table.exec();
  QCOMPARE(rec.messages.size(), size_t(1));
  QCOMPARE(rec.messages[0].text,
           QString("Удалить запись? Сверло «000.000-02» (id %1) будет удалено из каталога.").arg(ids[1]));
  QCOMPARE(rec.messages[0].defaultButton, QMessageBox::No);
  QCOMPARE(cat.value("SELECT COUNT(*) FROM \"Детали\"").toInt(), 2);
}

// The file dialog's list names a folder's type «Папка», not «Folder».
void DayWindowsTest::fileDialogsNameFoldersInRussian() {
  QTranslator* translator = InstallQtTranslations();
  QVERIFY2(translator, "qtbase_ru.qm not found (qt6-translations-l10n)");
  const QFileIconProvider icons;
  QCOMPARE(icons.type(QFileInfo(QDir::tempPath())), QString("Папка"));
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

// «Чертежи сверл…»: 2400 typed is not cut to 240; it is set to 1200 with a
// message, the dialog staying open until OK is pressed again.
void DayWindowsTest::drawingsDialogTakesAResolutionOverTheLargestWithAWord() {
  MessageRecorder rec;
  DrawingsExportRequest offered;
  offered.folder = QDir::temp().filePath("чертежи");
  offered.albumPath = QDir::temp().filePath("альбом.pdf");
  DrawingsExportDialog d(offered);
  d.formatList()->setCurrentText("PNG");
  d.show();
  QApplication::setActiveWindow(&d);
  QVERIFY(QTest::qWaitForWindowActive(&d));
  d.dpiBox()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(Focused(), Qt::Key_A, Qt::ControlModifier);
  TypeKeys("2400");
  QTest::keyClick(Focused(), Qt::Key_Return);
  QVERIFY(d.isVisible());
  QCOMPARE(d.dpiBox()->value(), 1200);
  QCOMPARE(rec.messages.size(), size_t(1));
  QVERIFY(rec.messages[0].text.startsWith("Больше 1200 точек на дюйм не бывает"));
  QTest::keyClick(Focused(), Qt::Key_Return);
  QCOMPARE(d.result(), int(QDialog::Accepted));
  QCOMPARE(d.request().dpi, 1200);
}

int RunDayWindowsTests(int argc, char** argv) {
  DayWindowsTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "DayWindowsTest.moc"
