// The windows on a catalogue of a PostgreSQL server (the private test server
// on 127.0.0.1): the password asked and never kept, and the drill table's
// edits and deletions through the view's triggers.

#include "DrillTableModel.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "Unit2.h"
#include "Unit4.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

using namespace virdal;

namespace {

QString ReadLine(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readLine()).trimmed();
}

struct Server {
  QString url;
  QString password;
};

Server TheServer() {
  const QString state = qEnvironmentVariable("VIRDAL_TEST_SHELL_PG_STATE");
  return {ReadLine(state + "/url"), ReadLine(state + "/password")};
}

// Runs `sql` on the database `name` of the server; the first value.
QVariant Sql(const Server& s, const QString& name, const QString& sql) {
  QVariant result;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "admin");
    const QUrl u(s.url);
    db.setHostName(u.host());
    db.setPort(u.port());
    db.setUserName(u.userName());
    db.setPassword(s.password);
    db.setDatabaseName(name);
    if (!db.open()) qFatal("%s", qPrintable(db.lastError().text()));
    QSqlQuery q(db);
    if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    if (q.next()) result = q.value(0);
  }
  QSqlDatabase::removeDatabase("admin");
  return result;
}

// A new empty database; its address (without the password).
QString FreshDatabase(const Server& s, const QString& name) {
  Sql(s, "postgres", "DROP DATABASE IF EXISTS " + name);
  Sql(s, "postgres", "CREATE DATABASE " + name);
  QUrl u(s.url);
  u.setPath("/" + name);
  return u.toString();
}

struct Recorder {
  Recorder() {
    SetMessageHandler([this](const MessageRequest& r) {
      texts << r.text;
      return r.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
  }
  ~Recorder() { SetMessageHandler(nullptr); }
  QStringList texts;
};

}  // namespace

class PostgresWindowsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    if (TheServer().url.isEmpty()) QSKIP("the private PostgreSQL server is not running");
    qunsetenv("PGPASSWORD");
  }
  void passwordIsAskedAndNotKept();
  void tableEditsAndDeletionsReachTheServer();
};

void PostgresWindowsTest::passwordIsAskedAndNotKept() {
  const Server s = TheServer();
  const QString where = FreshDatabase(s, "virdal_shell_pw");
  SetDatabaseOverride(where);
  Recorder rec;
  QStringList asked;
  TForm4::SetPasswordPrompt([&](QWidget*, const QString& w) -> std::optional<QString> {
    asked << w;
    return asked.size() == 1 ? QString("wrong") : s.password;
  });
  {
    // A wrong password: the error box, and the window stays usable.
    TForm4 f;
    f.show();
    QCoreApplication::processEvents();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(rec.texts.size(), 1);
    QVERIFY(!f.IsConnected());
    // The next use asks again and connects.
    f.HoleDiameter = 2.5;
    f.HoleDepth = 14;
    f.RadioButton1->click();
    f.Button1->click();
    QCOMPARE(asked.size(), 2);
    QVERIFY2(rec.texts.size() == 1, qPrintable(rec.texts.join("; ")));
    QCOMPARE(f.ComboBox1->count(), 1);
    QVERIFY(!asked[0].contains(s.password));
  }
  QCOMPARE(Sql(s, "virdal_shell_pw", "SELECT count(*) FROM \"Размеры\"").toInt(), 1);
  // Nothing of the password went into the settings or the environment.
  QSettings settings(kOrganization, kApplication);
  for (const QString& key : settings.allKeys())
    QVERIFY(!settings.value(key).toString().contains(s.password));
  QVERIFY(qEnvironmentVariable("PGPASSWORD").isEmpty());
  TForm4::SetPasswordPrompt(nullptr);
  SetDatabaseOverride(QString());
}

void PostgresWindowsTest::tableEditsAndDeletionsReachTheServer() {
  const Server s = TheServer();
  QUrl where(FreshDatabase(s, "virdal_shell_table"));
  where.setPassword(s.password);  // given in the address, as a setting may
  SetDatabaseOverride(where.toString());
  Recorder rec;
  {
    TForm4 f4;
    TForm2 f2;
    f4.show();
    QCoreApplication::processEvents();
    f4.HoleDiameter = 2.5;
    f4.HoleDepth = 14;
    f4.RadioButton1->click();
    f4.Button1->click();
    f4.HoleDiameter = 3;
    f4.HoleDepth = 20;
    f4.Button1->click();
    QCOMPARE(f4.ComboBox1->count(), 2);
    bool ran = false;
    QTimer::singleShot(0, &f2, [&] {
      DrillTableModel& m = *f2.ADOQuery1;
      QCOMPARE(m.rowCount(), 2);
      QVERIFY(m.setData(m.index(0, 11), "7,25", Qt::EditRole));  // р5
      QVERIFY(m.setData(m.index(0, 2), "АБВ.001", Qt::EditRole));  // обозначение
      f2.NavigatorButton(TForm2::nbPost)->click();
      QVERIFY(!m.isEditing());
      // A name over 50 characters is refused by the server; the row stays unposted.
      QVERIFY(m.setData(m.index(1, 1), QString(51, QChar(u'ж')), Qt::EditRole));
      f2.NavigatorButton(TForm2::nbPost)->click();
      QVERIFY(m.isEditing());
      f2.NavigatorButton(TForm2::nbCancel)->click();
      f2.NavigatorButton(TForm2::nbLast)->click();
      f2.NavigatorButton(TForm2::nbDelete)->click();
      QCOMPARE(m.rowCount(), 1);
      ran = true;
      f2.reject();
    });
    f2.exec();
    QVERIFY(ran);
    QCOMPARE(rec.texts.size(), 2);  // the refused name, the delete question
  }
  QCOMPARE(Sql(s, "virdal_shell_table", "SELECT \"р5\" FROM \"Размеры\" ORDER BY id LIMIT 1").toDouble(), 7.25);
  QCOMPARE(Sql(s, "virdal_shell_table", "SELECT \"обозначение_детали\" FROM \"Детали\" ORDER BY \"ключ\" LIMIT 1").toString(),
           QString("АБВ.001"));
  QCOMPARE(Sql(s, "virdal_shell_table", "SELECT count(*) FROM \"Размеры\"").toInt(), 1);
  QCOMPARE(Sql(s, "virdal_shell_table", "SELECT count(*) FROM \"Детали\"").toInt(), 1);
  SetDatabaseOverride(QString());
}

int main(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  QApplication app(argc, argv);
  PostgresWindowsTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "PostgresWindowsTest.moc"
