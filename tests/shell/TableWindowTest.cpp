// The drill table: the grid over Запрос1, the navigator, edits and deletions
// reaching the catalogue, and the design window left as it was.

#include "shell/DesignWindow.h"
#include "shell/DrillTableModel.h"
#include "shell/DrillTableWindow.h"
#include "tests/shell/ShellTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace virdal;
using namespace virdal::test;

namespace {

struct Windows {
  Windows() {
    design.show();
    QCoreApplication::processEvents();
  }
  DesignWindow design;
  DrillTableWindow table{design.catalogue()};
};

// Shows the table window as the menu does, runs `work` in it, closes it.
template <class F>
void InTableWindow(DrillTableWindow& table, F&& work) {
  bool ran = false;
  QTimer::singleShot(0, &table, [&] {
    // Keys reach the grid and the shortcuts only in the active window.
    if (!QTest::qWaitFor([&] { return MakeActive(table); }, 30000))
      qWarning("the table window did not become active");
    work();
    ran = true;
    table.reject();
    if (table.isVisible()) table.done(QDialog::Rejected);  // a failed check
  });
  table.exec();
  QVERIFY(ran);
}

QString Cell(DrillTableWindow& f, int row, const char* column) {
  return virdal::test::Cell(*f.rows(), row, column);
}

// Types `text` into `w` key by key; a letter of the Russian layout as its text.
void TypeInto(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(w, char(c.unicode()));
    } else {
      QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

using B = DrillTableWindow;
bool On(DrillTableWindow& f, DrillTableWindow::NavigatorButton b) {
  return f.navigatorButton(b)->isEnabled();
}

}  // namespace

class TableWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void showsEveryDrillInKeyOrder();
  void navigatorMovesAndEnables();
  void editIsPendingUntilPostOrCancel();
  void refusedEditsStayPending();
  void escapeDropsThePendingEditAndClosingAsks();
  void deleteRemovesTheDrillAfterConfirmation();
  void writesOverAnotherUsersChangeAreRefusedAloud();
  void unreadableViewGivesAnEmptyGrid();
  void findFieldFiltersAsOneTypes();
  void headerClickSortsByValueAndAgainReverses();
  void longTableIsReadAPageAtATime();
};

void TableWindowTest::showsEveryDrillInKeyOrder() {
  TempCatalogue cat;
  cat.design({{2.5, 14}, {10, 50}});
  MessageRecorder rec;
  Windows w;
  DrillTableWindow& f = w.table;
  QCOMPARE(f.windowTitle(), QString("Таблица сверл"));
  // The id first, then the catalogue's columns headed by words with units.
  QCOMPARE(f.rows()->columnCount(), 22);
  const QStringList titles = {"id", "Код детали", "Наименование", "Обозначение", "Масса, кг",
                              "Код материала", "Материал", "№ чертежа", "р1, мм"};
  for (int c = 0; c < titles.size(); ++c)
    QCOMPARE(f.rows()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), titles[c]);
  QCOMPARE(f.rows()->headerData(GridColumn("р10"), Qt::Horizontal, Qt::DisplayRole).toString(), QString("р10, °"));
  QCOMPARE(f.rows()->headerData(21, Qt::Horizontal, Qt::DisplayRole).toString(), QString("р14, мм"));

  InTableWindow(f, [&] {
    QCOMPARE(f.rows()->rowCount(), 2);
    QCOMPARE(f.currentRow(), 0);
    QCOMPARE(Cell(f, 0, "обозначение_детали"), QString("000.000-01"));
    QCOMPARE(Cell(f, 0, "масса_детали"), QString("0,120"));
    QCOMPARE(Cell(f, 0, "р3"), QString("14,74"));
    QCOMPARE(Cell(f, 1, "р3"), QString("52,63"));
    QCOMPARE(Cell(f, 1, "р2"), QString("100"));
    QCOMPARE(Cell(f, 1, "№_чертежа"), QString("2"));
    QCOMPARE(Cell(f, 1, "id"), QString("2"));
    // The id is the database's: not editable.
    QVERIFY(!(f.rows()->flags(f.rows()->index(0, GridColumn("id"))) & Qt::ItemIsEditable));
  });
  // A drill designed meanwhile is the last row at the next showing.
  DesignInWindow(w.design, "4", "20");
  InTableWindow(f, [&] {
    QCOMPARE(f.rows()->rowCount(), 3);
    QCOMPARE(Cell(f, 2, "р3"), QString("21,05"));
    QCOMPARE(f.currentRow(), 0);
  });
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));
}

void TableWindowTest::navigatorMovesAndEnables() {
  TempCatalogue cat;
  cat.design({{2.5, 14}, {3, 20}, {10, 50}});
  MessageRecorder rec;
  Windows w;
  DrillTableWindow& f = w.table;
  InTableWindow(f, [&] {
    QVERIFY(!On(f, B::First) && !On(f, B::Prior));
    QVERIFY(On(f, B::Next) && On(f, B::Last) && On(f, B::Edit));
    QVERIFY(!On(f, B::Post) && !On(f, B::Cancel) && On(f, B::Refresh));
    f.navigatorButton(B::Next)->click();
    QCOMPARE(f.currentRow(), 1);
    QVERIFY(On(f, B::First) && On(f, B::Next));
    f.navigatorButton(B::Last)->click();
    QCOMPARE(f.currentRow(), 2);
    QVERIFY(!On(f, B::Next) && !On(f, B::Last));
    f.navigatorButton(B::Prior)->click();
    QCOMPARE(f.currentRow(), 1);
    f.navigatorButton(B::First)->click();
    QCOMPARE(f.currentRow(), 0);
    // The edit state: only post and cancel leave it.
    f.navigatorButton(B::Edit)->click();
    QVERIFY(On(f, B::Post) && On(f, B::Cancel));
    QVERIFY(!On(f, B::Edit) && !On(f, B::Refresh));
    f.navigatorButton(B::Cancel)->click();
    QVERIFY(!On(f, B::Post) && On(f, B::Edit));
  });
  QVERIFY(rec.messages.empty());
}

void TableWindowTest::editIsPendingUntilPostOrCancel() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}, {3, 20}});
  MessageRecorder rec;
  Windows w;
  DrillTableWindow& f = w.table;
  const DesignControls c(w.design);
  c.earlierDrill->click();
  ChooseListed(w.design, 0);
  const QString listBefore = c.drillList->itemText(0);

  InTableWindow(f, [&] {
    // A typed size with "," waits in the row until it is posted.
    QVERIFY(f.rows()->setData(f.rows()->index(0, GridColumn("р5")), "7,25", Qt::EditRole));
    QVERIFY(On(f, B::Post));
    QCOMPARE(Cell(f, 0, "р5"), QString("7,25"));
    QCOMPARE(cat.value(QString("SELECT \"р5\" FROM \"Размеры\" WHERE id=%1").arg(ids[0])).toDouble(), 7.5);
    f.navigatorButton(B::Post)->click();
    QCOMPARE(cat.value(QString("SELECT \"р5\" FROM \"Размеры\" WHERE id=%1").arg(ids[0])).toDouble(), 7.25);
    QVERIFY(!On(f, B::Post));

    // A text of the parts row, then cancelled: nothing reaches the catalogue.
    QVERIFY(f.rows()->setData(f.rows()->index(0, GridColumn("обозначение_детали")), "АБВ.001",
                                 Qt::EditRole));
    f.navigatorButton(B::Cancel)->click();
    QCOMPARE(Cell(f, 0, "обозначение_детали"), QString("000.000-01"));
    QCOMPARE(cat.value(QString("SELECT \"обозначение_детали\" FROM \"Детали\" WHERE id=%1").arg(ids[0])).toString(),
             QString("000.000-01"));

    // Text typed into an open cell editor is posted with it.
    f.grid()->setCurrentIndex(f.rows()->index(0, GridColumn("масса_детали")));
    f.navigatorButton(B::Edit)->click();
    auto* editor = qobject_cast<QLineEdit*>(f.grid()->indexWidget(f.grid()->currentIndex()));
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString("0,120"));
    editor->setText("0,125");
    f.navigatorButton(B::Post)->click();
    QCOMPARE(cat.value(QString("SELECT \"масса_детали\" FROM \"Детали\" WHERE id=%1").arg(ids[0])).toString(),
             QString("0,125"));
    QVERIFY(!f.grid()->indexWidget(f.grid()->currentIndex()));

    // Moving to another row posts the edited one.
    QVERIFY(f.rows()->setData(f.rows()->index(0, GridColumn("обозначение_детали")), "АБВ.001",
                                 Qt::EditRole));
    f.navigatorButton(B::Next)->click();
    QCOMPARE(f.currentRow(), 1);
    QVERIFY(!f.rows()->isEditing());
    QCOMPARE(cat.value(QString("SELECT \"обозначение_детали\" FROM \"Детали\" WHERE id=%1").arg(ids[0])).toString(),
             QString("АБВ.001"));
  });
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));
  // The design window is neither reset nor refreshed.
  QCOMPARE(c.drillList->itemText(0), listBefore);
  QCOMPARE(w.design.sizeLabel(5)->text(), QString("7,5"));
  QVERIFY(c.earlierDrill->isChecked());
}

void TableWindowTest::refusedEditsStayPending() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}});
  MessageRecorder rec;
  Windows w;
  DrillTableWindow& f = w.table;
  InTableWindow(f, [&] {
    // Texts that are no value of their column are refused at once.
    QVERIFY(!f.rows()->setData(f.rows()->index(0, GridColumn("р2")), "2.5", Qt::EditRole));
    QVERIFY(!f.rows()->setData(f.rows()->index(0, GridColumn("№_чертежа")), "7,5", Qt::EditRole));
    QCoreApplication::processEvents();
    QCOMPARE(rec.messages.size(), size_t(2));
    QVERIFY(rec.messages[0].text.contains("запятая"));
    QVERIFY(!f.rows()->isEditing());

    // A value the catalogue refuses (a name over 50 characters): the error
    // shows, the row stays unposted, leaving it is refused, cancel drops it.
    rec.clear();
    QVERIFY(f.rows()->setData(f.rows()->index(0, GridColumn("наименование_детали")),
                                 QString(51, QChar(u'ж')), Qt::EditRole));
    f.navigatorButton(B::Post)->click();
    QCOMPARE(rec.messages.size(), size_t(1));
    QCOMPARE(rec.messages[0].kind, MessageKind::Error);
    QVERIFY(f.rows()->isEditing() && On(f, B::Post));
    f.navigatorButton(B::Refresh)->click();  // disabled while editing
    QVERIFY(f.rows()->isEditing());
    f.navigatorButton(B::Cancel)->click();
    QVERIFY(!f.rows()->isEditing());
    QCOMPARE(Cell(f, 0, "наименование_детали"), QString("Сверло"));
  });
  QCOMPARE(cat.value(QString("SELECT \"наименование_детали\" FROM \"Детали\" WHERE id=%1").arg(ids[0])).toString(),
           QString("Сверло"));
}

// Keys go to the widget that has the focus, as a keyboard sends them.
void TableWindowTest::escapeDropsThePendingEditAndClosingAsks() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}});
  MessageRecorder rec;
  Windows w;
  DrillTableWindow& f = w.table;
  const QString mass =
      QString("SELECT \"масса_детали\" FROM \"Детали\" WHERE id=%1").arg(ids[0]);
  const auto typeMass = [&](const char* text) {
    f.grid()->setCurrentIndex(f.rows()->index(0, GridColumn("масса_детали")));
    f.grid()->setFocus();
    for (const char* c = text; *c; ++c) QTest::keyClick(QApplication::focusWidget(), *c);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();  // the cell editor hands its text over after Return
  };
  // A failed check leaves the window without its question.
  struct Done {
    QDialog& dialog;
    ~Done() {
      if (dialog.isVisible()) dialog.done(QDialog::Rejected);
    }
  };
  bool ran = false;
  QTimer::singleShot(0, &f, [&] {
    const Done done{f};
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // Typed, Return: the row's edit is pending; Escape drops it, the window stays.
    typeMass("0,5");
    QVERIFY(f.rows()->hasPendingEdits());
    QCOMPARE(Cell(f, 0, "масса_детали"), QString("0,5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!f.rows()->isEditing());
    QCOMPARE(Cell(f, 0, "масса_детали"), QString("0,120"));
    QVERIFY(f.isVisible());
    QVERIFY(rec.messages.empty());

    // Escape in an open cell editor only takes the cell back.
    f.grid()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), '9');
    QVERIFY(f.grid()->indexWidget(f.grid()->currentIndex()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(!f.grid()->indexWidget(f.grid()->currentIndex()));
    QVERIFY(f.isVisible() && !f.rows()->isEditing());

    // Closing by the frame with a pending edit asks; Cancel keeps all as it was.
    typeMass("0,6");
    rec.answer = QMessageBox::Cancel;
    f.close();
    QCOMPARE(rec.messages.size(), size_t(1));
    QCOMPARE(rec.messages[0].text, QString("Сохранить изменения?"));
    QCOMPARE(rec.messages[0].title, QString("Вирдал"));
    QCOMPARE(rec.messages[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QVERIFY(f.isVisible() && f.rows()->hasPendingEdits());

    // Yes with a value the catalogue refuses: the error, and the window stays.
    QVERIFY(f.rows()->setData(f.rows()->index(0, GridColumn("наименование_детали")),
                              QString(51, QChar(u'ж')), Qt::EditRole));
    rec.clear();
    rec.answer = QMessageBox::Yes;
    f.close();
    QCOMPARE(rec.messages.size(), size_t(2));
    QCOMPARE(rec.messages[1].kind, MessageKind::Error);
    QVERIFY(f.isVisible() && f.rows()->hasPendingEdits());

    // No drops the edit and closes.
    rec.answer = QMessageBox::No;
    f.close();
    QVERIFY(!f.isVisible());
    ran = true;
  });
  f.exec();
  QVERIFY(ran);
  QCOMPARE(cat.value(mass).toString(), QString("0,120"));

  // Yes saves the edit and closes; then Escape with nothing pending closes.
  ran = false;
  QTimer::singleShot(0, &f, [&] {
    const Done done{f};
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    typeMass("0,7");
    rec.answer = QMessageBox::Yes;
    f.close();
    QVERIFY(!f.isVisible());
    ran = true;
  });
  f.exec();
  QVERIFY(ran);
  QCOMPARE(cat.value(mass).toString(), QString("0,7"));
  QTimer::singleShot(0, &f, [&] {
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QTimer::singleShot(1000, &f, [&] { f.done(QDialog::Accepted); });  // if Escape did nothing
    f.grid()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  });
  QCOMPARE(f.exec(), int(QDialog::Rejected));
}

void TableWindowTest::deleteRemovesTheDrillAfterConfirmation() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}, {3, 20}, {10, 50}});
  MessageRecorder rec;
  Windows w;
  DrillTableWindow& f = w.table;
  InTableWindow(f, [&] {
    f.navigatorButton(B::Next)->click();
    rec.answer = QMessageBox::No;
    f.navigatorButton(B::Delete)->click();
    QCOMPARE(rec.messages.size(), size_t(1));
    QCOMPARE(f.rows()->rowCount(), 3);
    rec.answer = QMessageBox::Yes;
    f.navigatorButton(B::Delete)->click();
    QCOMPARE(f.rows()->rowCount(), 2);
    QCOMPARE(f.currentRow(), 1);
    QCOMPARE(Cell(f, 1, "р1"), QString("10"));
  });
  QCOMPARE(cat.value(QString("SELECT count(*) FROM \"Размеры\" WHERE id=%1").arg(ids[1])).toInt(), 0);
  QCOMPARE(cat.value(QString("SELECT count(*) FROM \"Детали\" WHERE id=%1").arg(ids[1])).toInt(), 0);
  QCOMPARE(cat.value("SELECT count(*) FROM \"Детали\"").toInt(), 2);

  // The design window still lists it; choosing it shows empty labels.
  const DesignControls c(w.design);
  QCOMPARE(c.drillList->count(), 3);
  c.earlierDrill->click();
  ChooseListed(w.design, 1);
  QCOMPARE(w.design.selectedDrillId(), ids[1]);
  for (int n = 1; n <= 14; ++n) QCOMPARE(w.design.sizeLabel(n)->text(), QString());
}

// Another designer deletes or changes drills while this table is open: each
// refused write says so in the program's error box, and nothing of either
// designer's work is lost without a word.
void TableWindowTest::writesOverAnotherUsersChangeAreRefusedAloud() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}, {3, 20}, {10, 50}});
  MessageRecorder rec;
  Windows w;
  DrillTableWindow& f = w.table;
  const auto lastError = [&] {
    return rec.messages.empty() ? QString() : rec.messages.back().text;
  };
  const auto sql = [&](const QString& text, int id) { return text.arg(id); };
  InTableWindow(f, [&] {
    // Edit vs. delete: leaving the edited row posts it; the drill is gone.
    QVERIFY(f.rows()->setData(f.rows()->index(0, GridColumn("р5")), "7,25", Qt::EditRole));
    cat.exec(sql("DELETE FROM \"Запрос1\" WHERE id = %1", ids[0]));
    f.navigatorButton(B::Next)->click();
    QCOMPARE(rec.messages.size(), size_t(1));
    QCOMPARE(rec.messages[0].kind, MessageKind::Error);
    QCOMPARE(rec.messages[0].title, QString("Вирдал"));
    QVERIFY2(lastError().contains("Сверло удалено другим пользователем"), qPrintable(lastError()));
    QCOMPARE(f.rows()->rowCount(), 2);
    QVERIFY(!f.rows()->isEditing());
    QVERIFY(f.currentRow() >= 0);
    QCOMPARE(Cell(f, 0, "р1"), QString("3"));
    QCOMPARE(cat.value("SELECT count(*) FROM \"Детали\"").toInt(), 2);
    QCOMPARE(cat.value("SELECT count(*) FROM \"Размеры\"").toInt(), 2);

    // Edit vs. edit of the same row: refused, the row shows the other's
    // values under the pending edit; posting again writes it over them.
    rec.clear();
    f.navigatorButton(B::First)->click();
    QVERIFY(f.rows()->setData(f.rows()->index(0, GridColumn("р5")), "7,25", Qt::EditRole));
    cat.exec(sql("UPDATE \"Запрос1\" SET \"р5\" = 9.5, \"обозначение_детали\" = 'АБВ.002' "
                 "WHERE id = %1",
                 ids[1]));
    f.navigatorButton(B::Post)->click();
    QCOMPARE(rec.messages.size(), size_t(1));
    QCOMPARE(rec.messages[0].title, QString("Вирдал"));
    QVERIFY2(lastError().contains("изменено другим пользователем") && lastError().contains("9,5") &&
                 lastError().contains("АБВ.002"),
             qPrintable(lastError()));
    QVERIFY(f.rows()->isEditing());
    QCOMPARE(Cell(f, 0, "обозначение_детали"), QString("АБВ.002"));
    QCOMPARE(Cell(f, 0, "р5"), QString("7,25"));
    QCOMPARE(cat.value(sql("SELECT \"р5\" FROM \"Размеры\" WHERE id = %1", ids[1])).toDouble(), 9.5);
    f.navigatorButton(B::Post)->click();
    QCOMPARE(rec.messages.size(), size_t(1));
    QVERIFY(!f.rows()->isEditing());
    QCOMPARE(cat.value(sql("SELECT \"р5\" FROM \"Размеры\" WHERE id = %1", ids[1])).toDouble(), 7.25);
    QCOMPARE(cat.value(sql("SELECT \"обозначение_детали\" FROM \"Детали\" WHERE id = %1", ids[1]))
                 .toString(),
             QString("АБВ.002"));

    // Delete of a row changed meanwhile: refused, the row shows the change.
    rec.clear();
    f.navigatorButton(B::Last)->click();
    cat.exec(sql("UPDATE \"Запрос1\" SET \"масса_детали\" = '0,130' WHERE id = %1", ids[2]));
    f.navigatorButton(B::Delete)->click();
    QCOMPARE(rec.messages.size(), size_t(2));  // the question, then the refusal
    QCOMPARE(rec.messages[1].kind, MessageKind::Error);
    QVERIFY2(lastError().contains("сверло не удалено"), qPrintable(lastError()));
    QCOMPARE(f.rows()->rowCount(), 2);
    QCOMPARE(Cell(f, 1, "масса_детали"), QString("0,130"));
    QCOMPARE(cat.value(sql("SELECT count(*) FROM \"Детали\" WHERE id = %1", ids[2])).toInt(), 1);
  });
}

void TableWindowTest::unreadableViewGivesAnEmptyGrid() {
  TempCatalogue cat;
  cat.design({{2.5, 14}});
  MessageRecorder rec;
  Windows w;
  DrillTableWindow& f = w.table;
  cat.exec("DROP VIEW \"Запрос1\"");
  cat.exec("CREATE VIEW \"Запрос1\" AS SELECT \"ключ\", \"id\" FROM \"Детали\"");
  InTableWindow(f, [&] {
    QCOMPARE(f.rows()->rowCount(), 0);
    QCOMPARE(rec.messages.size(), size_t(1));
    QVERIFY(rec.messages[0].text.contains("код_детали"));
    QVERIFY(!On(f, B::Delete) && !On(f, B::Edit));
  });
}

// Ctrl+F puts the cursor in the find field; the rows follow the typing, a miss
// is said, and the next showing starts with every drill again.
void TableWindowTest::findFieldFiltersAsOneTypes() {
  TempCatalogue cat;
  cat.design({{2.5, 14}, {10, 50}, {2.5, 20}, {3, 14}});
  cat.exec("UPDATE \"Детали\" SET \"наименование_и_марка_материала\" = 'Сталь Р6М5' WHERE id = 4");
  MessageRecorder rec;
  Windows w;
  DrillTableWindow& f = w.table;
  const auto ids = [&] {
    QStringList shown;
    for (int r = 0; r < f.rows()->rowCount(); ++r) shown << Cell(f, r, "id");
    return shown.join(",");
  };
  InTableWindow(f, [&] {
    QCOMPARE(f.foundLabel()->text(), QString("Сверл: 4"));
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.grid()->setFocus();
    QTest::keyClick(f.grid(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), f.findField());

    TypeInto(f.findField(), "2,5");
    QTRY_COMPARE(ids(), QString("1,3"));
    QCOMPARE(f.foundLabel()->text(), QString("Найдено: 2"));
    QCOMPARE(f.currentRow(), 0);
    TypeInto(f.findField(), "x20");
    QTRY_COMPARE(ids(), QString("3"));
    f.findField()->selectAll();
    TypeInto(f.findField(), ">5");
    QTRY_COMPARE(ids(), QString("2"));
    f.findField()->selectAll();
    TypeInto(f.findField(), "000.000-04");
    QTRY_COMPARE(ids(), QString("4"));
    f.findField()->selectAll();
    TypeInto(f.findField(), "р6");
    QTRY_COMPARE(ids(), QString("4"));
    TypeInto(f.findField(), "z");
    QTRY_COMPARE(f.rows()->rowCount(), 0);
    QCOMPARE(f.foundLabel()->text(), QString("Не найдено: «р6z»"));
    QVERIFY(!On(f, B::Delete) && !On(f, B::Edit));
  });
  InTableWindow(f, [&] {
    QCOMPARE(f.findField()->text(), QString());
    QCOMPARE(ids(), QString("1,2,3,4"));
  });
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));
}

// A header click orders the rows by the column's values (numbers as
// numbers: 10 after 2,5), a second click reverses them; an edit pending
// when the header is clicked is saved first.
void TableWindowTest::headerClickSortsByValueAndAgainReverses() {
  TempCatalogue cat;
  cat.design({{2.5, 14}, {10, 50}, {3, 20}});
  MessageRecorder rec;
  Windows w;
  DrillTableWindow& f = w.table;
  const auto column = [&](const char* name) {
    QStringList shown;
    for (int r = 0; r < f.rows()->rowCount(); ++r) shown << Cell(f, r, name);
    return shown.join(" ");
  };
  InTableWindow(f, [&] {
    QHeaderView* header = f.grid()->horizontalHeader();
    const auto clickHeader = [&](const char* name) {
      const int section = GridColumn(name);
      f.grid()->scrollTo(f.rows()->index(0, section));
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    clickHeader("р1");
    QCOMPARE(column("р1"), QString("2,5 3 10"));
    QCOMPARE(f.currentRow(), 0);
    clickHeader("р1");
    QCOMPARE(column("р1"), QString("10 3 2,5"));
    QVERIFY(f.rows()->setData(f.rows()->index(0, GridColumn("р2")), "1", Qt::EditRole));
    clickHeader("р2");
    QVERIFY(!f.rows()->isEditing());
    QCOMPARE(cat.value("SELECT \"р2\" FROM \"Размеры\" WHERE \"р1\" = 10").toDouble(), 1.0);
    QCOMPARE(column("р2"), QString("1 28 40"));
  });
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));
}

// More rows than a page: each row where it belongs however the grid is
// scrolled and sorted, and after a deletion the rows after it move up.
void TableWindowTest::longTableIsReadAPageAtATime() {
  TempCatalogue cat;
  cat.exec("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 350) "
           "INSERT INTO \"Размеры\" (\"р1\", \"р2\") SELECT i * 0.5, 28 FROM s");
  cat.exec("INSERT INTO \"Детали\" (\"обозначение_детали\", \"наименование_детали\", id) "
           "SELECT '000.000-0' || id, 'Сверло', id FROM \"Размеры\" ORDER BY id");
  MessageRecorder rec;
  Windows w;
  DrillTableWindow& f = w.table;
  InTableWindow(f, [&] {
    QCOMPARE(f.rows()->rowCount(), 350);
    QCOMPARE(f.foundLabel()->text(), QString("Сверл: 350"));
    f.navigatorButton(B::Last)->click();
    QCOMPARE(Cell(f, 349, "обозначение_детали"), QString("000.000-0350"));
    QCOMPARE(Cell(f, 120, "р1"), QString("60,5"));
    QCOMPARE(Cell(f, 0, "id"), QString("1"));
    // A deletion in the middle of a page read before.
    f.grid()->setCurrentIndex(f.rows()->index(120, 0));
    f.navigatorButton(B::Delete)->click();
    QCOMPARE(f.rows()->rowCount(), 349);
    QCOMPARE(Cell(f, 120, "id"), QString("122"));
    QCOMPARE(Cell(f, 348, "id"), QString("350"));
    QCOMPARE(f.foundLabel()->text(), QString("Сверл: 349"));
    // Sorted by the diameter, descending, and found within it.
    f.rows()->sort(GridColumn("р1"), Qt::DescendingOrder);
    QCOMPARE(Cell(f, 0, "р1"), QString("175"));
    QCOMPARE(Cell(f, 229, "id"), QString("120"));  // 350 − 229 … the deleted 121 left out
    QCOMPARE(Cell(f, 348, "р1"), QString("0,5"));
    f.findField()->setText(">150");
    QTest::keyClick(f.findField(), Qt::Key_Return);
    QCOMPARE(f.rows()->rowCount(), 50);
    QCOMPARE(Cell(f, 0, "р1"), QString("175"));
    QCOMPARE(f.foundLabel()->text(), QString("Найдено: 50"));
  });
  QCOMPARE(rec.messages.size(), size_t(1));  // «Удалить запись?»
}

int RunTableWindowTests(int argc, char** argv) {
  TableWindowTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "TableWindowTest.moc"
