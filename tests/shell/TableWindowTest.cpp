// The drill table: the grid over Запрос1, the navigator, edits and deletions
// reaching the catalogue, and the design window left as it was.

#include "DrillTableModel.h"
#include "ShellTestSupport.h"
#include "Unit2.h"
#include "Unit4.h"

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
    form4.show();
    QCoreApplication::processEvents();
  }
  TForm4 form4;
  TForm2 form2;
};

// Shows the table window as the menu does, runs `work` in it, closes it.
template <class F>
void InTableWindow(TForm2& form2, F&& work) {
  bool ran = false;
  QTimer::singleShot(0, &form2, [&] {
    work();
    ran = true;
    form2.reject();
  });
  form2.exec();
  QVERIFY(ran);
}

QString Cell(TForm2& f, int row, const char* column) {
  for (size_t c = 0; c < kDrillColumns.size(); ++c)
    if (QString::fromUtf8(kDrillColumns[c].name) == QString::fromUtf8(column))
      return f.ADOQuery1->index(row, int(c)).data().toString();
  return "?";
}

int Column(const char* name) {
  for (size_t c = 0; c < kDrillColumns.size(); ++c)
    if (QString::fromUtf8(kDrillColumns[c].name) == QString::fromUtf8(name)) return int(c);
  return -1;
}

bool On(TForm2& f, TForm2::NavigateButton b) { return f.NavigatorButton(b)->isEnabled(); }

}  // namespace

class TableWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void showsEveryDrillInKeyOrder();
  void navigatorMovesAndEnables();
  void editIsPendingUntilPostOrCancel();
  void refusedEditsStayPending();
  void deleteRemovesTheDrillAfterConfirmation();
  void writesOverAnotherUsersChangeAreRefusedAloud();
  void unreadableViewGivesAnEmptyGrid();
};

void TableWindowTest::showsEveryDrillInKeyOrder() {
  TempCatalogue cat;
  cat.design({{2.5, 14}, {10, 50}});
  MessageRecorder rec;
  Windows w;
  TForm2& f = w.form2;
  QCOMPARE(f.windowTitle(), QString("Таблица сверл"));
  QCOMPARE(f.ADOQuery1->columnCount(), 21);
  const QStringList titles = {"код_детали", "наименование", "обозначение", "масса",
                              "код_материала", "материал", "№_чертежа"};
  for (int c = 0; c < 7; ++c)
    QCOMPARE(f.ADOQuery1->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), titles[c]);
  QCOMPARE(f.ADOQuery1->headerData(20, Qt::Horizontal, Qt::DisplayRole).toString(), QString("р14"));
  const int widths[] = {90, 100, 100, 65, 105, 90, 90};
  for (int c = 0; c < 7; ++c) QCOMPARE(f.DBGrid1->horizontalHeader()->sectionSize(c), widths[c]);
  QCOMPARE(f.DBGrid1->horizontalHeader()->sectionSize(7), 50);

  InTableWindow(f, [&] {
    QCOMPARE(f.ADOQuery1->rowCount(), 2);
    QCOMPARE(f.CurrentRow(), 0);
    QCOMPARE(Cell(f, 0, "обозначение_детали"), QString("000.000-01"));
    QCOMPARE(Cell(f, 0, "масса_детали"), QString("0,120"));
    QCOMPARE(Cell(f, 0, "р3"), QString("14,74"));
    QCOMPARE(Cell(f, 1, "р3"), QString("52,63"));
    QCOMPARE(Cell(f, 1, "р2"), QString("100"));
    QCOMPARE(Cell(f, 1, "№_чертежа"), QString("2"));
  });
  // A drill designed meanwhile is the last row at the next showing.
  w.form4.HoleDiameter = 3;
  w.form4.HoleDepth = 20;
  w.form4.RadioButton1->click();
  w.form4.Button1->click();
  InTableWindow(f, [&] {
    QCOMPARE(f.ADOQuery1->rowCount(), 3);
    QCOMPARE(Cell(f, 2, "р3"), QString("21,05"));
    QCOMPARE(f.CurrentRow(), 0);
  });
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));
}

void TableWindowTest::navigatorMovesAndEnables() {
  TempCatalogue cat;
  cat.design({{2.5, 14}, {3, 20}, {10, 50}});
  MessageRecorder rec;
  Windows w;
  TForm2& f = w.form2;
  InTableWindow(f, [&] {
    QVERIFY(!On(f, TForm2::nbFirst) && !On(f, TForm2::nbPrior));
    QVERIFY(On(f, TForm2::nbNext) && On(f, TForm2::nbLast) && On(f, TForm2::nbEdit));
    QVERIFY(!On(f, TForm2::nbPost) && !On(f, TForm2::nbCancel) && On(f, TForm2::nbRefresh));
    f.NavigatorButton(TForm2::nbNext)->click();
    QCOMPARE(f.CurrentRow(), 1);
    QVERIFY(On(f, TForm2::nbFirst) && On(f, TForm2::nbNext));
    f.NavigatorButton(TForm2::nbLast)->click();
    QCOMPARE(f.CurrentRow(), 2);
    QVERIFY(!On(f, TForm2::nbNext) && !On(f, TForm2::nbLast));
    f.NavigatorButton(TForm2::nbPrior)->click();
    QCOMPARE(f.CurrentRow(), 1);
    f.NavigatorButton(TForm2::nbFirst)->click();
    QCOMPARE(f.CurrentRow(), 0);
    // The edit state: only post and cancel leave it.
    f.NavigatorButton(TForm2::nbEdit)->click();
    QVERIFY(On(f, TForm2::nbPost) && On(f, TForm2::nbCancel));
    QVERIFY(!On(f, TForm2::nbEdit) && !On(f, TForm2::nbRefresh));
    f.NavigatorButton(TForm2::nbCancel)->click();
    QVERIFY(!On(f, TForm2::nbPost) && On(f, TForm2::nbEdit));
  });
  QVERIFY(rec.messages.empty());
}

void TableWindowTest::editIsPendingUntilPostOrCancel() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}, {3, 20}});
  MessageRecorder rec;
  Windows w;
  TForm2& f = w.form2;
  w.form4.RadioButton2->click();
  w.form4.ComboBox1->setCurrentIndex(0);
  emit w.form4.ComboBox1->activated(0);
  const QString listBefore = w.form4.ComboBox1->itemText(0);

  InTableWindow(f, [&] {
    // A typed size with "," waits in the row until it is posted.
    QVERIFY(f.ADOQuery1->setData(f.ADOQuery1->index(0, Column("р5")), "7,25", Qt::EditRole));
    QVERIFY(On(f, TForm2::nbPost));
    QCOMPARE(Cell(f, 0, "р5"), QString("7,25"));
    QCOMPARE(cat.value(QString("SELECT \"р5\" FROM \"Размеры\" WHERE id=%1").arg(ids[0])).toDouble(), 7.5);
    f.NavigatorButton(TForm2::nbPost)->click();
    QCOMPARE(cat.value(QString("SELECT \"р5\" FROM \"Размеры\" WHERE id=%1").arg(ids[0])).toDouble(), 7.25);
    QVERIFY(!On(f, TForm2::nbPost));

    // A text of the parts row, then cancelled: nothing reaches the catalogue.
    QVERIFY(f.ADOQuery1->setData(f.ADOQuery1->index(0, Column("обозначение_детали")), "АБВ.001",
                                 Qt::EditRole));
    f.NavigatorButton(TForm2::nbCancel)->click();
    QCOMPARE(Cell(f, 0, "обозначение_детали"), QString("000.000-01"));
    QCOMPARE(cat.value(QString("SELECT \"обозначение_детали\" FROM \"Детали\" WHERE id=%1").arg(ids[0])).toString(),
             QString("000.000-01"));

    // Text typed into an open cell editor is posted with it.
    f.DBGrid1->setCurrentIndex(f.ADOQuery1->index(0, Column("масса_детали")));
    f.NavigatorButton(TForm2::nbEdit)->click();
    auto* editor = qobject_cast<QLineEdit*>(f.DBGrid1->indexWidget(f.DBGrid1->currentIndex()));
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString("0,120"));
    editor->setText("0,125");
    f.NavigatorButton(TForm2::nbPost)->click();
    QCOMPARE(cat.value(QString("SELECT \"масса_детали\" FROM \"Детали\" WHERE id=%1").arg(ids[0])).toString(),
             QString("0,125"));
    QVERIFY(!f.DBGrid1->indexWidget(f.DBGrid1->currentIndex()));

    // Moving to another row posts the edited one.
    QVERIFY(f.ADOQuery1->setData(f.ADOQuery1->index(0, Column("обозначение_детали")), "АБВ.001",
                                 Qt::EditRole));
    f.NavigatorButton(TForm2::nbNext)->click();
    QCOMPARE(f.CurrentRow(), 1);
    QVERIFY(!f.ADOQuery1->isEditing());
    QCOMPARE(cat.value(QString("SELECT \"обозначение_детали\" FROM \"Детали\" WHERE id=%1").arg(ids[0])).toString(),
             QString("АБВ.001"));
  });
  QVERIFY2(rec.messages.empty(), qPrintable(rec.texts().join("; ")));
  // The design window is neither reset nor refreshed.
  QCOMPARE(w.form4.ComboBox1->itemText(0), listBefore);
  QCOMPARE(w.form4.SizeLabel(5)->text(), QString("7,5"));
  QVERIFY(w.form4.RadioButton2->isChecked());
}

void TableWindowTest::refusedEditsStayPending() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}});
  MessageRecorder rec;
  Windows w;
  TForm2& f = w.form2;
  InTableWindow(f, [&] {
    // Texts that are no value of their column are refused at once.
    QVERIFY(!f.ADOQuery1->setData(f.ADOQuery1->index(0, Column("р2")), "2.5", Qt::EditRole));
    QVERIFY(!f.ADOQuery1->setData(f.ADOQuery1->index(0, Column("№_чертежа")), "7,5", Qt::EditRole));
    QCoreApplication::processEvents();
    QCOMPARE(rec.messages.size(), size_t(2));
    QVERIFY(rec.messages[0].text.contains("запятая"));
    QVERIFY(!f.ADOQuery1->isEditing());

    // A value the catalogue refuses (a name over 50 characters): the error
    // shows, the row stays unposted, leaving it is refused, cancel drops it.
    rec.clear();
    QVERIFY(f.ADOQuery1->setData(f.ADOQuery1->index(0, Column("наименование_детали")),
                                 QString(51, QChar(u'ж')), Qt::EditRole));
    f.NavigatorButton(TForm2::nbPost)->click();
    QCOMPARE(rec.messages.size(), size_t(1));
    QCOMPARE(rec.messages[0].kind, MessageKind::Error);
    QVERIFY(f.ADOQuery1->isEditing() && On(f, TForm2::nbPost));
    f.NavigatorButton(TForm2::nbRefresh)->click();  // disabled while editing
    QVERIFY(f.ADOQuery1->isEditing());
    f.NavigatorButton(TForm2::nbCancel)->click();
    QVERIFY(!f.ADOQuery1->isEditing());
    QCOMPARE(Cell(f, 0, "наименование_детали"), QString("Сверло"));
  });
  QCOMPARE(cat.value(QString("SELECT \"наименование_детали\" FROM \"Детали\" WHERE id=%1").arg(ids[0])).toString(),
           QString("Сверло"));
}

void TableWindowTest::deleteRemovesTheDrillAfterConfirmation() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}, {3, 20}, {10, 50}});
  MessageRecorder rec;
  Windows w;
  TForm2& f = w.form2;
  InTableWindow(f, [&] {
    f.NavigatorButton(TForm2::nbNext)->click();
    rec.answer = QMessageBox::No;
    f.NavigatorButton(TForm2::nbDelete)->click();
    QCOMPARE(rec.messages.size(), size_t(1));
    QCOMPARE(f.ADOQuery1->rowCount(), 3);
    rec.answer = QMessageBox::Yes;
    f.NavigatorButton(TForm2::nbDelete)->click();
    QCOMPARE(f.ADOQuery1->rowCount(), 2);
    QCOMPARE(f.CurrentRow(), 1);
    QCOMPARE(Cell(f, 1, "р1"), QString("10"));
  });
  QCOMPARE(cat.value(QString("SELECT count(*) FROM \"Размеры\" WHERE id=%1").arg(ids[1])).toInt(), 0);
  QCOMPARE(cat.value(QString("SELECT count(*) FROM \"Детали\" WHERE id=%1").arg(ids[1])).toInt(), 0);
  QCOMPARE(cat.value("SELECT count(*) FROM \"Детали\"").toInt(), 2);

  // The design window still lists it; choosing it shows empty labels.
  QCOMPARE(w.form4.ComboBox1->count(), 3);
  w.form4.RadioButton2->click();
  w.form4.ComboBox1->setCurrentIndex(1);
  emit w.form4.ComboBox1->activated(1);
  QCOMPARE(w.form4.SelectedDrillId, ids[1]);
  for (int n = 1; n <= 14; ++n) QCOMPARE(w.form4.SizeLabel(n)->text(), QString());
}

// Another designer deletes or changes drills while this table is open: each
// refused write says so in the program's error box, and nothing of either
// designer's work is lost without a word.
void TableWindowTest::writesOverAnotherUsersChangeAreRefusedAloud() {
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}, {3, 20}, {10, 50}});
  MessageRecorder rec;
  Windows w;
  TForm2& f = w.form2;
  const auto lastError = [&] {
    return rec.messages.empty() ? QString() : rec.messages.back().text;
  };
  const auto sql = [&](const QString& text, int id) { return text.arg(id); };
  InTableWindow(f, [&] {
    // Edit vs. delete: leaving the edited row posts it; the drill is gone.
    QVERIFY(f.ADOQuery1->setData(f.ADOQuery1->index(0, Column("р5")), "7,25", Qt::EditRole));
    cat.exec(sql("DELETE FROM \"Запрос1\" WHERE id = %1", ids[0]));
    f.NavigatorButton(TForm2::nbNext)->click();
    QCOMPARE(rec.messages.size(), size_t(1));
    QCOMPARE(rec.messages[0].kind, MessageKind::Error);
    QCOMPARE(rec.messages[0].title, QString("Вирдал"));
    QVERIFY2(lastError().contains("Сверло удалено другим пользователем"), qPrintable(lastError()));
    QCOMPARE(f.ADOQuery1->rowCount(), 2);
    QVERIFY(!f.ADOQuery1->isEditing());
    QVERIFY(f.CurrentRow() >= 0);
    QCOMPARE(Cell(f, 0, "р1"), QString("3"));
    QCOMPARE(cat.value("SELECT count(*) FROM \"Детали\"").toInt(), 2);
    QCOMPARE(cat.value("SELECT count(*) FROM \"Размеры\"").toInt(), 2);

    // Edit vs. edit of the same row: refused, the row shows the other's
    // values under the pending edit; posting again writes it over them.
    rec.clear();
    f.NavigatorButton(TForm2::nbFirst)->click();
    QVERIFY(f.ADOQuery1->setData(f.ADOQuery1->index(0, Column("р5")), "7,25", Qt::EditRole));
    cat.exec(sql("UPDATE \"Запрос1\" SET \"р5\" = 9.5, \"обозначение_детали\" = 'АБВ.002' "
                 "WHERE id = %1",
                 ids[1]));
    f.NavigatorButton(TForm2::nbPost)->click();
    QCOMPARE(rec.messages.size(), size_t(1));
    QCOMPARE(rec.messages[0].title, QString("Вирдал"));
    QVERIFY2(lastError().contains("изменено другим пользователем") && lastError().contains("9,5") &&
                 lastError().contains("АБВ.002"),
             qPrintable(lastError()));
    QVERIFY(f.ADOQuery1->isEditing());
    QCOMPARE(Cell(f, 0, "обозначение_детали"), QString("АБВ.002"));
    QCOMPARE(Cell(f, 0, "р5"), QString("7,25"));
    QCOMPARE(cat.value(sql("SELECT \"р5\" FROM \"Размеры\" WHERE id = %1", ids[1])).toDouble(), 9.5);
    f.NavigatorButton(TForm2::nbPost)->click();
    QCOMPARE(rec.messages.size(), size_t(1));
    QVERIFY(!f.ADOQuery1->isEditing());
    QCOMPARE(cat.value(sql("SELECT \"р5\" FROM \"Размеры\" WHERE id = %1", ids[1])).toDouble(), 7.25);
    QCOMPARE(cat.value(sql("SELECT \"обозначение_детали\" FROM \"Детали\" WHERE id = %1", ids[1]))
                 .toString(),
             QString("АБВ.002"));

    // Delete of a row changed meanwhile: refused, the row shows the change.
    rec.clear();
    f.NavigatorButton(TForm2::nbLast)->click();
    cat.exec(sql("UPDATE \"Запрос1\" SET \"масса_детали\" = '0,130' WHERE id = %1", ids[2]));
    f.NavigatorButton(TForm2::nbDelete)->click();
    QCOMPARE(rec.messages.size(), size_t(2));  // the question, then the refusal
    QCOMPARE(rec.messages[1].kind, MessageKind::Error);
    QVERIFY2(lastError().contains("сверло не удалено"), qPrintable(lastError()));
    QCOMPARE(f.ADOQuery1->rowCount(), 2);
    QCOMPARE(Cell(f, 1, "масса_детали"), QString("0,130"));
    QCOMPARE(cat.value(sql("SELECT count(*) FROM \"Детали\" WHERE id = %1", ids[2])).toInt(), 1);
  });
}

void TableWindowTest::unreadableViewGivesAnEmptyGrid() {
  TempCatalogue cat;
  cat.design({{2.5, 14}});
  MessageRecorder rec;
  Windows w;
  TForm2& f = w.form2;
  cat.exec("DROP VIEW \"Запрос1\"");
  cat.exec("CREATE VIEW \"Запрос1\" AS SELECT \"ключ\", \"id\" FROM \"Детали\"");
  InTableWindow(f, [&] {
    QCOMPARE(f.ADOQuery1->rowCount(), 0);
    QCOMPARE(rec.messages.size(), size_t(1));
    QVERIFY(rec.messages[0].text.contains("код_детали"));
    QVERIFY(!On(f, TForm2::nbDelete) && !On(f, TForm2::nbEdit));
  });
}

int RunTableWindowTests(int argc, char** argv) {
  TableWindowTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "TableWindowTest.moc"
