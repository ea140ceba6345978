// The legacy catalogue imported into a catalogue on a private PostgreSQL
// server, the same way as into SQLite.

#include "store/Catalogue.h"
#include "tests/store/mdbread/MdbFixture.h"
#include "store/MdbImport.h"
#include "tests/support/PgServer.h"
#include "sizing/SizeCalculation.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>

using namespace virdal;
using namespace virdal::test;

namespace {

// The server the test set-up shared (its folder in VIRDAL_TEST_PG_STATE), or
// else one of the test's own; either way a new database on it.
class PostgresDatabase {
 public:
  PostgresDatabase() {
    PgServer server = PgServer::Shared();
    if (!server.ok()) {
      own_ = std::make_unique<QTemporaryDir>();
      QProcess p;
      p.start("bash", {VIRDAL_PG_SERVER, "start", own_->path()});
      p.waitForFinished(120000);
      error_ = QString::fromUtf8(p.readAllStandardError());
      if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return;
      server = PgServer::InFolder(own_->path());
    }
    if (!server.ok()) return;
    try {
      url_ = server.freshDatabase();
      password_ = server.password();
    } catch (const std::exception& e) {
      error_ = QString::fromUtf8(e.what());
    }
  }
  ~PostgresDatabase() {
    if (!own_) return;
    QProcess p;
    p.start("bash", {VIRDAL_PG_SERVER, "stop", own_->path()});
    p.waitForFinished(60000);
  }
  bool ok() const { return !url_.isEmpty(); }
  const QString& error() const { return error_; }
  const QString& url() const { return url_; }
  const QString& password() const { return password_; }

 private:
  std::unique_ptr<QTemporaryDir> own_;
  QString url_, password_, error_;
};

QStringList Column(Catalogue& c, const QString& sql) {
  QSqlQuery q(c.database());
  EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
  QStringList out;
  while (q.next()) out << (q.value(0).isNull() ? "NULL" : "'" + q.value(0).toString() + "'");
  return out;
}

TEST(MdbImportPostgres, SameRowsAsIntoSqlite) {
  PostgresDatabase server;
  if (!server.ok()) {
    if (server.error().contains("not installed")) GTEST_SKIP() << server.error().toStdString();
    FAIL() << server.error().toStdString();
  }
  const auto c = OpenCatalogue(server.url(), {server.password()});

  // A failure in the middle leaves the server's tables as they were.
  QSqlQuery trigger(c->database());
  ASSERT_TRUE(trigger.exec(
      "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
      "IF NEW.\"обозначение_детали\" = '000.000-03' THEN RAISE EXCEPTION 'нельзя'; END IF; "
      "RETURN NEW; END $f$"))
      << trigger.lastError().text().toStdString();
  ASSERT_TRUE(trigger.exec("CREATE TRIGGER refuse BEFORE INSERT ON \"Детали\" FOR EACH ROW EXECUTE FUNCTION refuse()"));
  EXPECT_THROW(ImportMdb(*c, FixturePath(), false), MdbImportError);
  EXPECT_TRUE(c->isEmpty());
  ASSERT_TRUE(trigger.exec("DROP TRIGGER refuse ON \"Детали\""));

  const MdbImportCounts n = ImportMdb(*c, FixturePath(), false);
  EXPECT_EQ(n.sizesRows, 3);
  EXPECT_EQ(n.partsRows, 5);
  EXPECT_EQ(Column(*c, "SELECT id FROM \"Размеры\" ORDER BY id"), (QStringList{"'1'", "'3'", "'4'"}));
  EXPECT_EQ(Column(*c, "SELECT id FROM \"Детали\" ORDER BY \"ключ\""),
            (QStringList{"'1'", "'2'", "'3'", "'4'", "'999'"}));
  EXPECT_EQ(Column(*c, "SELECT \"обозначение_детали\" FROM \"Детали\" WHERE \"ключ\" = 4"), QStringList{"''"});
  EXPECT_EQ(Column(*c, "SELECT \"масса_детали\" FROM \"Детали\" WHERE \"ключ\" = 4"), QStringList{"NULL"});
  QSqlQuery р5(c->database());
  ASSERT_TRUE(р5.exec("SELECT \"р5\" FROM \"Размеры\" WHERE id = 4") && р5.next());
  EXPECT_EQ(std::bit_cast<std::uint64_t>(р5.value(0).toDouble()), 0x402f333333333334u);

  EXPECT_THROW(ImportMdb(*c, FixturePath(), false), MdbImportError);
  ImportMdb(*c, FixturePath(), true, {}, ClashAnswer::Renumber);
  // The identity continues above every id named (the orphan's 999).
  EXPECT_EQ(Column(*c, "SELECT id FROM \"Детали\" WHERE \"ключ\" > 5 ORDER BY \"ключ\""),
            (QStringList{"'1000'", "NULL", "'1001'", "'1002'", "NULL"}));
  EXPECT_EQ(c->appendDrill(CalculateSizes(5.2, 14)).id, 1003);
}

}  // namespace
