// The catalogue on a real PostgreSQL server: the private one the test set-up
// starts (its folder in VIRDAL_TEST_PG_STATE), or one of the test's own.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>

#include "store/Catalogue.h"
#include "tests/support/PgServer.h"
#include "sizing/SizeCalculation.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/WholeDrills.h"
#include "tests/support/Thrown.h"

using namespace virdal;
using namespace storetest;
using namespace virdal::test;

namespace {

// Runs `fn` on a plain connection to the database at `url` of `server`.
void OnDatabase(const PgServer& server, const QString& url,
                const std::function<void(QSqlDatabase&)>& fn) {
  // The path of such an address is "/name"; mid(1) drops the slash and leaves the bare database
  // name.
  server.onDatabase(QUrl(url).path().mid(1), fn);
}

// Gives each test a database of its own on the shared server, so ids, designations and damaged
// schemas do not carry over from one test to the next. `server` is set by its initializer before
// SetUp runs, which is why SetUp can ask it at once.
class PostgresCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves SetUp before `where` is set, and gtest then does not run the test body.
    if (!server.ok()) GTEST_SKIP() << "no private PostgreSQL server (VIRDAL_TEST_PG_STATE)";
    where = server.freshDatabase();
  }
  PgServer server = PgServer::Shared();
  QString where;
};

// `reported` maps a drill's id to the number its worker printed for it. The broken drills are
// joined into the failure message, so one run names them all.
void ExpectWholeDrills(QSqlDatabase db, const std::map<int, double>& reported) {
  const QStringList broken = BrokenDrills(db, reported);
  EXPECT_TRUE(broken.isEmpty()) << broken.join("; ").toStdString();
}

// Reads a worker's output, one "id number" pair to a line: "12 5.2" becomes key 12, value 5.2. A
// line that does not split into two fields is passed over. Callers may pass the same map for
// several workers.
void Collect(const QString& out, std::map<int, double>& reported) {
  for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
    const QStringList f = line.split(' ');
    if (f.size() != 2) continue;
    // emplace does not replace an existing key, so an id reported twice, even by two different
    // workers, fails here.
    EXPECT_TRUE(reported.emplace(f[0].toInt(), f[1].toDouble()).second) << f[0].toStdString();
  }
}

QProcessEnvironment WithPassword(const QString& password) {
  // Begins with this process's environment, so the child keeps what else it needs to run; the
  // password is added for the child alone.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PGPASSWORD", password);
  return env;
}

}  // namespace

TEST_F(PostgresCatalogue, SchemaDesignsListAndViewTriggers) {
  const auto c = OpenCatalogue(where, {server.password()});
  EXPECT_TRUE(c->created());
  EXPECT_TRUE(c->isPostgres());
  EXPECT_TRUE(c->isEmpty());
  const Sizes s = CalculateSizes(5.2, 14);  // р5 = 15.600000000000001 exactly
  const DesignedDrill a = c->appendDrill(s);
  const DesignedDrill b = c->appendDrill(CalculateSizes(10, 50));
  EXPECT_EQ(a.designation, "000.000-01");
  EXPECT_EQ(b.designation, "000.000-02");
  // The comparison is exact: a size such as 15.600000000000001 must come back as the very same
  // double, not as a rounded decimal.
  EXPECT_EQ(c->loadDrillForDrawing(a.id).sizes, s);
  EXPECT_EQ(c->loadDrillForDrawing(b.id).texts.наименование_и_марка_материала, "Сталь 9ХС");
  // The unknown id 999 stands in the middle on purpose: the answers keep the order asked for, and
  // a missing drill gives an error in its own place without costing the others.
  const std::vector<DrillRead> many = c->loadDrillsForDrawing({b.id, 999, a.id});
  ASSERT_EQ(many.size(), 3u);
  EXPECT_EQ(many[0].drill.texts.обозначение_детали, "000.000-02");
  EXPECT_NE(many[1].error.find("id=999: нет его строки в таблице «Размеры»"), std::string::npos) << many[1].error;
  EXPECT_EQ(many[2].drill.sizes, s);
  EXPECT_EQ(c->sizeTexts(b.id)[2], "52,63");
  const auto list = c->drillList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].idText, QString::number(b.id));
  EXPECT_EQ(list[1].text, "000.000-02  Сверло");

  QSqlDatabase db = c->database();
  // One update through the view sets columns of two tables; the two reads below look in Детали and
  // Размеры themselves.
  Sql(db, "UPDATE \"Запрос1\" SET \"обозначение_детали\" = 'АБВ.001', \"р14\" = 0.75 WHERE id = ?",
      {a.id});
  EXPECT_EQ(
      Sql(db, "SELECT \"обозначение_детали\" FROM \"Детали\" WHERE id = ?", {a.id}).toString(),
      "АБВ.001");
  EXPECT_EQ(Sql(db, "SELECT \"р14\" FROM \"Размеры\" WHERE id = ?", {a.id}).toDouble(), 0.75);
  // This parts row without an id is what the third statement below aims at with `id IS NULL`. It
  // also counts among the parts rows left at the end.
  Sql(db, "INSERT INTO \"Детали\" (\"обозначение_детали\", id) VALUES ('сирота', NULL)");
  // All three must be refused. The loop binds a.id to each, so the last one carries `? > 0` only
  // to have a place for it.
  for (const char* sql : {"UPDATE \"Запрос1\" SET \"ключ\" = 500 WHERE id = ?",
                          "UPDATE \"Запрос1\" SET \"код_материала\" = repeat('я', 51) WHERE id = ?",
                          "UPDATE \"Запрос1\" SET \"р1\" = 1 WHERE id IS NULL AND ? > 0"}) {
    QSqlQuery q(db);
    q.prepare(sql);
    q.addBindValue(a.id);
    EXPECT_FALSE(q.exec()) << sql;
  }
  // Deleting through the view must take the drill out of both tables: sizes go from 2 to 1, parts
  // from 3 to 2 (drill a and the row without an id).
  Sql(db, "DELETE FROM \"Запрос1\" WHERE id = ?", {b.id});
  EXPECT_EQ(Sql(db, "SELECT count(*) FROM \"Размеры\"").toInt(), 1);
  EXPECT_EQ(Sql(db, "SELECT count(*) FROM \"Детали\"").toInt(), 2);

  // Opened again: checked, not created; the next id is new, the designation
  // counts rows.
  const auto again = OpenCatalogue(where, {server.password()});
  EXPECT_FALSE(again->created());
  // One sizes row is left, so the new drill is the second and gets -02 again, though its id must
  // lie above that of the deleted b.
  const DesignedDrill n = again->appendDrill(s);
  EXPECT_GT(n.id, b.id);
  EXPECT_EQ(n.designation, "000.000-02");
}

TEST_F(PostgresCatalogue, FailedPartsRowLeavesNothing) {
  const auto c = OpenCatalogue(where, {server.password()});
  QSqlDatabase db = c->database();
  // The first drawing number would be 1, which breaks this check, so the parts insert fails on the
  // server. NOT VALID spares only rows already there; new ones are checked.
  Sql(db, "ALTER TABLE \"Детали\" ADD CONSTRAINT refuse CHECK (\"№_чертежа\" < 0) NOT VALID");
  EXPECT_THROW(c->appendDrill(CalculateSizes(2.5, 14)), CatalogueError);
  // The sizes belong to the same save as the refused parts row, so none may stay behind.
  EXPECT_EQ(Sql(db, "SELECT count(*) FROM \"Размеры\"").toInt(), 0);
  Sql(db, "ALTER TABLE \"Детали\" DROP CONSTRAINT refuse");
  // The same object must work on after the failure, and the failed try must not have used up a
  // number: the designation is still -01.
  EXPECT_EQ(c->appendDrill(CalculateSizes(2.5, 14)).designation, "000.000-01");
}

TEST_F(PostgresCatalogue, RowsWrittenWithTheirOwnIdsThenANewDrill) {
  const auto c = OpenCatalogue(where, {server.password()});
  QSqlDatabase db = c->database();
  // PostgreSQL does not move an identity's sequence when a row brings its own id, so after these
  // two inserts the sequences know nothing of 500 and 700.
  Sql(db, "INSERT INTO \"Размеры\" (id, \"р1\") VALUES (500, 1.5)");
  Sql(db, "INSERT INTO \"Детали\" (\"ключ\", id) VALUES (700, 500)");
  EXPECT_FALSE(c->isEmpty());
  // Moves both sequences past the highest values present, which is why the next drill gets id 501
  // and ключ 701.
  c->syncIdentities();
  const DesignedDrill d = c->appendDrill(CalculateSizes(2.5, 14));
  EXPECT_EQ(d.id, 501);
  EXPECT_EQ(Sql(db, "SELECT \"ключ\" FROM \"Детали\" WHERE id = 501").toInt(), 701);
  // Designations follow the number of rows, not the ids: row 500 and the new one make two.
  EXPECT_EQ(d.designation, "000.000-02");
}

TEST_F(PostgresCatalogue, PartialOrWrongSchemaIsRefusedUnchanged) {
  struct Case {
    const char* name;
    QStringList make;
    const char* fragment;
  };
  // A case with an empty `make` starts from a complete catalogue, which the loop then damages
  // according to the case's name; the others build their tables from nothing.
  const std::vector<Case> cases = {
      {"only sizes",
       {"CREATE TABLE \"Размеры\" (id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY)"},
       "нет таблицы «Детали»"},
      {"view is a table", {}, "«Запрос1» не представление"},
      {"text drawing number", {}, "столбец «№_чертежа» в таблице «Детали» имеет тип «text»"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const QString w = server.freshDatabase();
    if (k.make.isEmpty()) {
      const auto made = OpenCatalogue(w, {server.password()});
      QSqlDatabase db = made->database();
      if (std::string(k.name) == "view is a table") {
        Sql(db, "DROP VIEW \"Запрос1\"");
        Sql(db, "CREATE TABLE \"Запрос1\" (\"ключ\" integer)");
      } else {
        Sql(db, "DROP VIEW \"Запрос1\"");
        Sql(db, "ALTER TABLE \"Детали\" ALTER COLUMN \"№_чертежа\" TYPE text");
      }
    }
    // Lists the columns and types of the public schema in a fixed order, over a plain connection
    // that does not pass through the catalogue, so two dumps can be compared as strings. It shows
    // changes of structure, not of rows.
    auto dump = [&] {
      QString d;
      OnDatabase(server, w, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.exec(
            "SELECT table_name, column_name, data_type FROM information_schema.columns "
            "WHERE table_schema = 'public' ORDER BY 1, 2");
        while (q.next())
          d += q.value(0).toString() + q.value(1).toString() + q.value(2).toString() + ";";
      });
      return d;
    };
    OnDatabase(server, w, [&](QSqlDatabase& db) {
      for (const QString& sql : k.make) Sql(db, sql);
    });
    const QString before = dump();
    const std::string m = Thrown<CatalogueError>([&] { const auto c = OpenCatalogue(w, {server.password()}); });
    EXPECT_NE(m.find(k.fragment), std::string::npos) << m;
    EXPECT_EQ(dump(), before);
  }
}

TEST_F(PostgresCatalogue, PasswordFromTheUsualPlacesAndNeverShown) {
  QTemporaryDir dir;
  const QString passFile = dir.filePath("pgpass");
  {
    QFile f(passFile);
    f.open(QIODevice::WriteOnly);
    // The fields are host, port, database, user and password; the stars match any server, port and
    // database.
    f.write(("*:*:*:postgres:" + server.password() + "\n").toUtf8());
    // On Unix libpq ignores a password file that the group or others can read, so the owner alone
    // gets access.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  // Naming a file that does not exist keeps a password file in the home folder of whoever runs the
  // tests from letting the "none" case in.
  const QByteArray noFile = dir.filePath("none").toUtf8();
  struct Case {
    const char* name;
    QString setting;
    QByteArray pgpassword, pgpassfile;
    bool works;
  };
  const QString wrong = "неверный-пароль-42";
  const std::vector<Case> cases = {
      {"setting", server.password(), {}, noFile, true},
      {"PGPASSWORD", {}, server.password().toUtf8(), noFile, true},
      {"password file", {}, {}, passFile.toUtf8(), true},
      {"none", {}, {}, noFile, false},
      {"wrong setting", wrong, {}, noFile, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PgServer::SetPasswordVariable(k.pgpassword);
    qputenv("PGPASSFILE", k.pgpassfile);
    const std::string m = Thrown<CatalogueError>([&] {
      const auto c = OpenCatalogue(where, {k.setting});
      c->drillList();
    });
    if (k.works) {
      // "(no error)" is what Thrown gives when nothing was thrown.
      EXPECT_EQ(m, "(no error)");
    } else {
      EXPECT_NE(m.find("пароль"), std::string::npos) << m;
      EXPECT_EQ(m.find(wrong.toStdString()), std::string::npos) << m;
    }
  }
  // Both variables belong to the whole process; left set, they would reach the checks below and
  // later tests.
  qunsetenv("PGPASSWORD");
  qunsetenv("PGPASSFILE");

  // A password written into the address is used but never repeated.
  QUrl u(where);
  u.setPassword(wrong);
  const std::string m = Thrown<CatalogueError>([&] { const auto c = OpenCatalogue(u.toString()); });
  EXPECT_NE(m.find("пароль"), std::string::npos) << m;
  EXPECT_EQ(m.find(wrong.toStdString()), std::string::npos) << m;

  // The command line takes PGPASSWORD.
  QProcess p;
  // The variable was removed from this process above, so the child is given it in its own
  // environment.
  p.setProcessEnvironment(WithPassword(server.password()));
  p.start(VIRDAL_CLI, {"--db", where, "design", "--diameter", "3", "--depth", "20"});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
  // The cases above only read, so this is the first drill of the database and gets -01.
  EXPECT_TRUE(out.contains("designation=000.000-01\nр1=3\nр2=40\nр3=21,05\n")) << out.toStdString();
  EXPECT_FALSE((out + err).contains(server.password()));
}

// The address may ask for TLS (sslmode and the certificates' files); any
// other parameter, an unknown mode or a value that could add a parameter of
// its own is refused, never silently left out.
TEST_F(PostgresCatalogue, TheAddressAsksForTlsAndNothingElse) {
  PgServer::SetPasswordVariable(server.password().toUtf8());
  // Whether the server offers TLS depends on how it was set up, so the server is asked and the
  // expectation for sslmode=require follows its answer.
  bool serverTls = false;
  OnDatabase(server, where, [&](QSqlDatabase& db) {
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("SHOW ssl") && q.next());
    serverTls = q.value(0).toString() == "on";
  });
  // Asks the server about this very connection, by its backend's pid, so the answer is what was
  // really negotiated and not what the address requested.
  auto encrypted = [&](const QString& address) {
    const auto c = OpenCatalogue(address);
    QSqlQuery q(c->database());
    EXPECT_TRUE(q.exec("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()") && q.next());
    return q.value(0).toBool();
  };
  EXPECT_FALSE(encrypted(where + "?sslmode=disable"));
  // The inner check runs only if the catalogue opens; a refusal comes back as the message in
  // `required`.
  const std::string required = Thrown<CatalogueError>([&] { EXPECT_TRUE(encrypted(where + "?sslmode=require")); });
  if (serverTls)
    EXPECT_EQ(required, "(no error)");
  else  // a server without TLS refuses it: the mode was not left out
    EXPECT_NE(required, "(no error)");

  struct Case {
    const char* query;
    const char* says;
  };
  // The values are percent-encoded: `a%3Bsslmode%3Ddisable` reads `a;sslmode=disable`. Qt
  // separates connection options by semicolons, so passed on as it is, it would bring in a second
  // sslmode.
  for (const Case& k : {Case{"?sslmode=bogus", "недопустимо"}, Case{"?host=elsewhere", "не поддерживается"},
                        Case{"?sslmode=require&options=-c%20x%3Dy", "не поддерживается"},
                        Case{"?sslrootcert=a%3Bsslmode%3Ddisable", "недопустимо"},
                        Case{"?sslmode=", "недопустимо"}}) {
    SCOPED_TRACE(k.query);
    const std::string m = Thrown<CatalogueError>([&] { const auto c = OpenCatalogue(where + k.query); });
    EXPECT_NE(m.find(k.says), std::string::npos) << m;
  }
  qunsetenv("PGPASSWORD");
}

// Eight designers saving at the same moment, into a catalogue made before it
// kept its row count (so that they race to add it too): every drill whole,
// and every designation and drawing number given once.
TEST_F(PostgresCatalogue, EightDesignersLoseNothingAndShareNoDesignation) {
  {
    const auto c = OpenCatalogue(where, {server.password()});
    for (int i = 0; i < 10; ++i) c->appendDrill(CalculateSizes(2.5, 14));
    QSqlDatabase db = c->database();
    ForgetRowCount(db, true);
  }
  std::vector<std::unique_ptr<QProcess>> workers;
  // All eight are started before any is waited for; waiting inside this loop would run them one
  // after another and there would be no race.
  for (int k = 1; k <= 8; ++k) {
    workers.push_back(std::make_unique<QProcess>());
    workers.back()->setProcessEnvironment(WithPassword(server.password()));
    workers.back()->start(STORE_WORKER, {where, "200", QString::number(k)});
  }
  std::map<int, double> reported;
  for (auto& w : workers) {
    ASSERT_TRUE(w->waitForFinished(180000));
    EXPECT_EQ(w->exitCode(), 0) << w->readAllStandardError().toStdString();
    Collect(QString::fromUtf8(w->readAllStandardOutput()), reported);
  }
  // Eight workers with 200 drills each make 1600; the ten saved beforehand bring the table to
  // 1610.
  EXPECT_EQ(reported.size(), 1600u);
  const auto c = OpenCatalogue(where, {server.password()});
  QSqlDatabase db = c->database();
  EXPECT_EQ(Sql(db, "SELECT count(*) FROM \"Размеры\"").toInt(), 1610);
  ExpectWholeDrills(db, reported);
  // Ties each designation to its drawing number, as 000.000-015 to 15, so the count of different
  // numbers below speaks for the designations too.
  EXPECT_EQ(Sql(db, "SELECT count(*) FROM \"Детали\" WHERE \"обозначение_детали\" <> "
                    "'000.000-0' || \"№_чертежа\"")
                .toInt(),
            0);
  // 1610 different numbers between 1 and 1610 mean that each was given and none was left out.
  EXPECT_EQ(Sql(db, "SELECT count(DISTINCT \"№_чертежа\") FROM \"Детали\" "
                    "WHERE \"№_чертежа\" BETWEEN 1 AND 1610")
                .toInt(),
            1610);
}

// A server of the test's own, stopped the hard way in the middle of designs.
TEST(PostgresFaults, ServerStoppedMidRunThenRestarted) {
  if (!PgServer::Shared().ok()) GTEST_SKIP() << "no private PostgreSQL server (VIRDAL_TEST_PG_STATE)";
  QTemporaryDir state;
  // Runs the server script on this test's own folder and tells whether it ended with exit code 0.
  auto script = [&](const QString& cmd) {
    QProcess p;
    p.start("bash", {PG_SERVER_SCRIPT, cmd, state.path()});
    p.waitForFinished(120000);
    return p.exitCode() == 0;
  };
  ASSERT_TRUE(script("start"));
  // Stops the server however the test ends, since a failed ASSERT returns at once. Declared after
  // `state`, it is destroyed first, while the server's folder still exists.
  struct Stop {
    std::function<bool(const QString&)> run;
    ~Stop() { run("stop"); }
  } stop{script};
  const PgServer own = PgServer::InFolder(state.path());
  const QString where = own.url();

  const auto c = OpenCatalogue(where, {own.password()});
  c->appendDrill(CalculateSizes(2.5, 14));
  const auto idle = OpenCatalogue(where, {own.password()});  // not used while the server is down

  // A designer whose connection is idle while the server goes down: the
  // server's notice of it waits on that connection, and is not printed.
  QProcess waiting;
  waiting.setProcessEnvironment(WithPassword(own.password()));
  waiting.start(STORE_WORKER, {where, "2", "7", "--pause"});
  // The first output shows that the worker is up and running before the server is stopped; it goes
  // on only when "go" is written to it below.
  ASSERT_TRUE(waiting.waitForReadyRead(60000));

  QProcess worker;
  worker.setProcessEnvironment(WithPassword(own.password()));
  // A million drills are far more than can be saved before the stop, so the worker is sure to be
  // caught at work.
  worker.start(STORE_WORKER, {where, "1000000", "1"});
  ASSERT_TRUE(worker.waitForStarted());
  // Time for some drills to be saved and reported; the check on `reported` below needs at least
  // one.
  QThread::msleep(700);
  ASSERT_TRUE(script("stop-immediate"));
  ASSERT_TRUE(worker.waitForFinished(60000));
  EXPECT_NE(worker.exitCode(), 0);
  const QString err = QString::fromUtf8(worker.readAllStandardError());
  EXPECT_TRUE(err.contains("связ", Qt::CaseInsensitive)) << err.toStdString();
  EXPECT_EQ(err.count('\n'), 1) << err.toStdString();  // the program's message only
  std::map<int, double> reported;
  // What the worker printed before the stop is kept, to be compared with the database once the
  // server is back.
  Collect(QString::fromUtf8(worker.readAllStandardOutput()), reported);
  EXPECT_GT(reported.size(), 0u);

  // `c` still holds a connection to the stopped server: the save must fail with a message about
  // the connection, and the same object is used again after the restart.
  const std::string down = Thrown<CatalogueError>([&] { c->appendDrill(CalculateSizes(3, 20)); });
  EXPECT_NE(down.find("связ"), std::string::npos) << down;

  ASSERT_TRUE(script("restart"));
  waiting.write("go\n");
  // Closing the channel ends the worker's input, so it cannot wait for more after "go".
  waiting.closeWriteChannel();
  ASSERT_TRUE(waiting.waitForFinished(60000));
  EXPECT_EQ(waiting.exitCode(), 0);
  EXPECT_EQ(waiting.readAllStandardError().toStdString(), "");
  // Goes into the same map, so an id given to both workers, one before the stop and one after,
  // would fail.
  Collect(QString::fromUtf8(waiting.readAllStandardOutput()), reported);
  // `idle` has had no call since before the stop, so this one meets the lost connection first and
  // must still give the list.
  EXPECT_FALSE(idle->drillList().empty());
  const DesignedDrill after = c->appendDrill(CalculateSizes(3, 20));
  EXPECT_GT(after.id, 0);
  // Drills reported before the stop must have outlived it: a reported save may not be lost when
  // the server is stopped at once.
  ExpectWholeDrills(c->database(), reported);
  EXPECT_EQ(c->loadDrillForDrawing(after.id).sizes, CalculateSizes(3, 20));
}
