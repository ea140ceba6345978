// The windows on a catalogue of a PostgreSQL server (the private test server
// on 127.0.0.1): the password asked and never kept, and the drill table's
// edits and deletions through the view's triggers.

#include "shell/CatalogueConnection.h"
#include "shell/DesignWindow.h"
#include "shell/DrillTableModel.h"
#include "shell/DrillTableWindow.h"
#include "shell/MessageBoxes.h"
#include "tests/support/PgServer.h"
#include "tests/support/RuntimeFolder.h"
#include "shell/Settings.h"
#include "tests/shell/ShellTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

using namespace virdal;
using namespace virdal::test;

namespace {

// Runs `sql` on the database `name` of the server; the first value.
QVariant Sql(const PgServer& s, const QString& name, const QString& sql) {
  // A statement that fails ends the whole run through qFatal, so no check ever compares a value
  // left by a broken query. A query without rows gives an invalid QVariant, which toInt() reads as
  // 0.
  QVariant result;
  s.onDatabase(name, [&](QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    if (q.next()) result = q.value(0);
  });
  return result;
}

// Stands in for the message boxes, so that no box waits for a click. The handler holds `this`, so
// a recorder is declared before the windows that may still report while they close, and is
// destroyed after them.
struct Recorder {
  Recorder() {
    SetMessageHandler([this](const MessageRequest& r) {
      texts << r.text;
      // A question that offers Yes is answered with it, which is how the deletion in the table
      // test gets confirmed; other boxes get Ok.
      return r.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
  }
  ~Recorder() { SetMessageHandler(nullptr); }
  QStringList texts;
};

}  // namespace

// Each test works on a database with a name of its own, so the row counts of one do not depend on
// the others.
class PostgresWindowsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    // A skip in initTestCase makes QtTest skip all the tests of the class, not just this slot.
    if (!PgServer::Shared().ok()) QSKIP("the private PostgreSQL server is not running");
    // PostgreSQL's client library takes a password from this variable by itself; left set, it
    // could let the connection through without the prompt.
    qunsetenv("PGPASSWORD");
  }
  void passwordIsAskedAndNotKept();
  void tableEditsAndDeletionsReachTheServer();
  void anAddressTypedInOpenCatalogue();
};

void PostgresWindowsTest::passwordIsAskedAndNotKept() {
  const PgServer s = PgServer::Shared();
  const QString where = s.freshDatabase("virdal_shell_pw");
  SetDatabaseOverride(where);
  Recorder rec;
  QStringList asked;
  CatalogueConnection::SetPasswordPrompt([&](QWidget*, const QString& w) -> std::optional<QString> {
    asked << w;
    // The prompt's text is appended first, so the size is 1 on the first call: that one gets the
    // wrong password, later ones the right one.
    return asked.size() == 1 ? QString("wrong") : s.password();
  });
  {
    // A wrong password: the error box, and the window stays usable.
    DesignWindow f;
    f.show();
    QCoreApplication::processEvents();
    // Showing the window is enough to start a connection, so one prompt and one error box are
    // expected before anything is designed.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(rec.texts.size(), 1);
    QVERIFY(!f.catalogue().isOpen());
    // The next use asks again, connects and says that the catalogue is new.
    DesignInWindow(f, "2,5", "14");
    QCOMPARE(asked.size(), 2);
    QVERIFY2(rec.texts.size() == 2, qPrintable(rec.texts.join("; ")));
    QVERIFY2(rec.texts[1].contains("создан новый, пустой каталог") && rec.texts[1].contains("virdal_shell_pw") &&
                 !rec.texts[1].contains(s.password()),
             qPrintable(rec.texts[1]));
    QCOMPARE(DesignControls(f).drillList->count(), 1);
    QVERIFY(!asked[0].contains(s.password()));
  }
  // Read from the server after the window is gone, so the row is known to be stored and not merely
  // listed.
  QCOMPARE(Sql(s, "virdal_shell_pw", "SELECT count(*) FROM \"Размеры\"").toInt(), 1);
  // Nothing of the password went into the settings or the environment.
  QSettings settings(kOrganization, kApplication);
  for (const QString& key : settings.allKeys())
    QVERIFY(!settings.value(key).toString().contains(s.password()));
  QVERIFY(qEnvironmentVariable("PGPASSWORD").isEmpty());
  CatalogueConnection::SetPasswordPrompt(nullptr);
  SetDatabaseOverride(QString());
}

void PostgresWindowsTest::tableEditsAndDeletionsReachTheServer() {
  const PgServer s = PgServer::Shared();
  QUrl where(s.freshDatabase("virdal_shell_table"));
  where.setPassword(s.password());  // given in the address, as a setting may
  // toString() keeps the password part of the address, and this test installs no prompt.
  SetDatabaseOverride(where.toString());
  Recorder rec;
  {
    DesignWindow f4;
    // Works on the catalogue of f4, so it is declared after f4 and destroyed before it.
    DrillTableWindow f2(f4.catalogue());
    f4.show();
    QCoreApplication::processEvents();
    DesignInWindow(f4, "2,5", "14");
    DesignInWindow(f4, "4", "20");
    QCOMPARE(DesignControls(f4).drillList->count(), 2);
    bool ran = false;
    // exec() below blocks until the dialog ends, so the steps are queued beforehand and run inside
    // its event loop; reject() at their end lets exec() return. `ran` shows that they got that
    // far.
    QTimer::singleShot(0, &f2, [&] {
      DrillTableModel& m = *f2.rows();
      QCOMPARE(m.rowCount(), 2);
      // The two edits of this row land in different tables, «р5» in «Размеры» and
      // «обозначение_детали» in «Детали», so a single Post has to reach both. The decimal comma is
      // part of the check: 7,25 typed is read back as 7.25.
      QVERIFY(m.setData(m.index(0, GridColumn("р5")), "7,25", Qt::EditRole));
      QVERIFY(m.setData(m.index(0, GridColumn("обозначение_детали")), "АБВ.001", Qt::EditRole));
      f2.navigatorButton(DrillTableWindow::Post)->click();
      QVERIFY(!m.isEditing());
      // A name over 50 characters is refused by the server; the row stays unposted.
      QVERIFY(m.setData(m.index(1, GridColumn("наименование_детали")), QString(51, QChar(u'ж')), Qt::EditRole));
      f2.navigatorButton(DrillTableWindow::Post)->click();
      QVERIFY(m.isEditing());
      // Drops the refused name, so that the move and the deletion start from a row no longer being
      // edited.
      f2.navigatorButton(DrillTableWindow::Cancel)->click();
      // Moves to the second drill, so the deletion leaves the first one, whose edited values are
      // read back below.
      f2.navigatorButton(DrillTableWindow::Last)->click();
      f2.navigatorButton(DrillTableWindow::Delete)->click();
      QCOMPARE(m.rowCount(), 1);
      ran = true;
      f2.reject();
    });
    f2.exec();
    QVERIFY(ran);
    // The new catalogue, the refused name, the delete question.
    QCOMPARE(rec.texts.size(), 3);
    QVERIFY(rec.texts[0].contains("создан новый"));
  }
  QCOMPARE(Sql(s, "virdal_shell_table", "SELECT \"р5\" FROM \"Размеры\" ORDER BY id LIMIT 1").toDouble(), 7.25);
  QCOMPARE(Sql(s, "virdal_shell_table", "SELECT \"обозначение_детали\" FROM \"Детали\" ORDER BY \"ключ\" LIMIT 1").toString(),
           QString("АБВ.001"));
  // Both counts must fall from 2 to 1: deleting one row of the grid has to remove the drill from
  // both tables.
  QCOMPARE(Sql(s, "virdal_shell_table", "SELECT count(*) FROM \"Размеры\"").toInt(), 1);
  QCOMPARE(Sql(s, "virdal_shell_table", "SELECT count(*) FROM \"Детали\"").toInt(), 1);
  SetDatabaseOverride(QString());
}

// «Каталог → Открыть…» with a server's address typed, its password in it:
// the server's catalogue is opened, and the address kept without it.
void PostgresWindowsTest::anAddressTypedInOpenCatalogue() {
  const PgServer s = PgServer::Shared();
  TempCatalogue file;
  QUrl where(s.freshDatabase("virdal_shell_open"));
  where.setPassword(s.password());
  Recorder rec;
  DesignWindow f;
  f.show();
  QApplication::setActiveWindow(&f);
  // Qt delivers a window's shortcuts only while it is active, so Ctrl+O has to wait for this.
  QVERIFY(QTest::qWaitForWindowActive(&f));
  QCoreApplication::processEvents();
  bool typed = false;
  // Set before Ctrl+O is sent, because the modal dialog holds up that key click until it closes.
  // If some other dialog or none is up when the timer fires, `typed` stays false and the check
  // after the click fails.
  QTimer::singleShot(100, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || dialog->objectName() != "catalogueDialog") return;
    QWidget* keys = dialog->focusWidget();
    // Selects what the field already holds, so the typed address replaces it instead of being
    // added to it.
    QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(keys, where.toString());
    QTest::keyClick(keys, Qt::Key_Return);
    typed = true;
  });
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f, Qt::Key_O,
                  Qt::ControlModifier);
  QVERIFY(typed);
  QTRY_VERIFY(f.catalogue().get().isPostgres());
  // Exactly one message, about the new catalogue: the password inside the address was accepted
  // without an error box.
  QVERIFY2(rec.texts.size() == 1 && rec.texts[0].contains("создан новый"), qPrintable(rec.texts.join("; ")));
  QVERIFY(f.windowTitle().contains("virdal_shell_open"));
  QVERIFY(!f.windowTitle().contains(s.password()));
  QSettings settings(kOrganization, kApplication);
  // The address itself must be kept, or the search for the password below would pass on settings
  // that hold nothing.
  QVERIFY(settings.value("Database").toString().contains("virdal_shell_open"));
  for (const QString& key : settings.allKeys())
    QVERIFY(!settings.value(key).toString().contains(s.password()));
  DesignInWindow(f, "2,5", "14");
  QCOMPARE(Sql(s, "virdal_shell_open", "SELECT count(*) FROM \"Размеры\"").toInt(), 1);
  settings.remove("Database");
  settings.remove("RecentCatalogues");
}

int main(int argc, char** argv) {
  QTemporaryDir home;
  // Set before the application and any QSettings exist, so the settings the tests read and remove
  // lie in a temporary folder and not in the user's own. The folder is declared before `app` and
  // so outlives it.
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  QTemporaryDir runtime;
  GiveRuntimeFolder(runtime);
  QApplication app(argc, argv);
  PostgresWindowsTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "PostgresWindowsTest.moc"
