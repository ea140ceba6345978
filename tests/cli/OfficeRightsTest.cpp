// The shared catalogue of a design office on PostgreSQL, set up as the
// README's section for a design office says: an owner role makes the
// catalogue, a group role holds the rights the designers need, and a
// designer with those rights alone designs, edits, deletes and copies.

#include "sizing/SizeCalculation.h"
#include "store/Catalogue.h"
#include "tests/support/CliRun.h"
#include "tests/support/PgServer.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

using namespace virdal;

namespace {

// The server's roles, one set for each test process (tests run at once).
const QString kTag = QString::number(QCoreApplication::applicationPid());
const QString kOwner = "virdal_owner_" + kTag;
const QString kDesigner = "virdal_ivanov_" + kTag;
const QString kGroup = "virdal_designers_" + kTag;

// The rights of the README, granted by the owner once the tables exist.
const QStringList kDesignerRights = {
    "GRANT USAGE ON SCHEMA public TO " + kGroup,
    "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + kGroup,
    "GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO " + kGroup,
};

void Sql(QSqlDatabase& db, const QString& sql) {
  QSqlQuery q(db);
  if (!q.exec(sql)) throw std::runtime_error((sql + ": " + q.lastError().text()).toStdString());
}

class Office : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.ok()) GTEST_SKIP() << "no private PostgreSQL server (VIRDAL_TEST_PG_STATE)";
    server.onDatabase("postgres", [&](QSqlDatabase& admin) {
      Sql(admin, QString("CREATE ROLE %1 LOGIN PASSWORD 'owner'").arg(kOwner));
      Sql(admin, QString("CREATE ROLE %1 NOLOGIN").arg(kGroup));
      Sql(admin, QString("CREATE ROLE %1 LOGIN PASSWORD 'ivanov' IN ROLE %2").arg(kDesigner, kGroup));
    });
  }
  void TearDown() override {
    test::PgServer::SetPasswordVariable({});
    if (!server.ok()) return;
    server.onDatabase("postgres", [&](QSqlDatabase& admin) {
      for (const QString& db : made) Sql(admin, "DROP DATABASE IF EXISTS " + db + " WITH (FORCE)");
      for (const QString& role : {kDesigner, kGroup, kOwner}) Sql(admin, "DROP ROLE IF EXISTS " + role);
    });
  }

  // A new database that the owner role owns; its address as `role`.
  QString database(const QString& role) {
    static int n = 0;
    name = QString("virdal_office_%1_%2").arg(QCoreApplication::applicationPid()).arg(n++);
    server.onDatabase("postgres", [&](QSqlDatabase& admin) {
      Sql(admin, QString("CREATE DATABASE %1 OWNER %2").arg(name, kOwner));
      // Only the office's roles may connect.
      Sql(admin, QString("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC").arg(name));
      Sql(admin, QString("GRANT CONNECT ON DATABASE %1 TO %2").arg(name, kGroup));
    });
    made << name;
    return as(role);
  }
  QString as(const QString& role) const {
    QUrl u(server.databaseUrl(name));
    u.setUserName(role);
    return u.toString();
  }
  std::unique_ptr<Catalogue> open(const QString& role, std::vector<CatalogueNotice>* told = nullptr) {
    CatalogueOptions o;
    o.password = role == kOwner ? "owner" : "ivanov";
    if (told) o.notify = [told](const CatalogueNotice& n) { told->push_back(n); };
    return OpenCatalogue(as(role), o);
  }
  test::CliResult cli(const QString& role, QStringList args) {
    test::PgServer::SetPasswordVariable(role == kOwner ? "owner" : "ivanov");
    return test::RunCli(QStringList{"--db", as(role)} + args);
  }
  void grantAsOwner(const QStringList& rights) {
    const auto c = open(kOwner);
    QSqlDatabase db = c->database();
    for (const QString& r : rights) Sql(db, r);
  }

  test::PgServer server = test::PgServer::Shared();
  QString name;
  QStringList made;
  QTemporaryDir dir;
};

TEST_F(Office, ADesignerWithTheGroupsRightsDoesEveryJob) {
  // The owner moves a designer's file in, which makes the catalogue.
  const QString file = dir.filePath("sverla.db");
  OpenCatalogue(file)->appendDrill(CalculateSizes(2.5, 14));
  database(kOwner);
  const test::CliResult moved = cli(kOwner, {"copy", "--from", file});
  ASSERT_EQ(moved.status, 0) << moved.err.toStdString();
  grantAsOwner(kDesignerRights);

  const test::CliResult designed = cli(kDesigner, {"design", "--diameter", "3", "--depth", "12"});
  ASSERT_EQ(designed.status, 0) << designed.err.toStdString();
  EXPECT_TRUE(designed.out.contains("000.000-02")) << designed.out.toStdString();
  EXPECT_TRUE(designed.err.isEmpty()) << designed.err.toStdString();  // nothing to tell
  const test::CliResult reused = cli(kDesigner, {"design", "--diameter", "3", "--depth", "12", "--reuse"});
  EXPECT_EQ(reused.status, 0) << reused.err.toStdString();
  EXPECT_TRUE(reused.out.contains("000.000-02")) << reused.out.toStdString();
  EXPECT_EQ(cli(kDesigner, {"list"}).out.count('\n'), 2);

  // The drill table's edit and deletion, through the view's triggers.
  std::vector<CatalogueNotice> told;
  const auto c = open(kDesigner, &told);
  std::vector<DrillTableRow> rows;
  c->readDrillTable([&](const DrillTableRow& r) { rows.push_back(r); });
  ASSERT_EQ(rows.size(), 2u);
  const DrillTableRow edited = c->updateDrill(rows[0], {{"наименование_детали", "Сверло спиральное"}});
  EXPECT_EQ(edited.values.value("наименование_детали").toString(), "Сверло спиральное");
  c->deleteDrill(rows[1]);
  EXPECT_EQ(c->appendDrill(CalculateSizes(4, 16)).designation, "000.000-02");
  EXPECT_TRUE(told.empty()) << told.front().text.toStdString();

  // Into an empty catalogue the owner made, a designer copies too (the
  // sequences set past the rows need UPDATE on them).
  database(kOwner);
  ASSERT_TRUE(open(kOwner)->created());
  grantAsOwner(kDesignerRights);
  const test::CliResult copied = cli(kDesigner, {"copy", "--from", file});
  ASSERT_EQ(copied.status, 0) << copied.err.toStdString();
  EXPECT_EQ(open(kDesigner)->appendDrill(CalculateSizes(4, 16)).designation, "000.000-02");
}

TEST_F(Office, WithoutTheRightsNothingIsMadeOrHalfCopied) {
  const QString file = dir.filePath("sverla.db");
  {
    const auto source = OpenCatalogue(file);
    for (double d : {2.5, 3.0, 3.5}) source->appendDrill(CalculateSizes(d, 14));
  }
  // A designer may not make the catalogue's tables: the owner has to.
  database(kOwner);
  const test::CliResult first = cli(kDesigner, {"design", "--diameter", "3", "--depth", "12"});
  EXPECT_EQ(first.status, 1);
  EXPECT_TRUE(first.err.contains("Не удалось подключиться к каталогу") &&
              first.err.contains("permission denied for schema public"))
      << first.err.toStdString();
  bool made = false;
  ASSERT_NO_THROW(made = open(kOwner)->created());  // the owner's first open makes the tables
  EXPECT_TRUE(made);
  // Rights on the sizes alone: the copy fails at the first parts row and
  // writes nothing.
  grantAsOwner({"GRANT USAGE ON SCHEMA public TO " + kGroup,
                "GRANT SELECT, INSERT, UPDATE, DELETE ON \"Размеры\", \"Счётчики\" TO " + kGroup,
                "GRANT SELECT ON \"Детали\", \"Запрос1\" TO " + kGroup,
                "GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO " + kGroup});
  const test::CliResult copied = cli(kDesigner, {"copy", "--from", file});
  EXPECT_EQ(copied.status, 1);
  EXPECT_TRUE(copied.err.contains("каталог не изменён") || copied.err.contains("не записан"))
      << copied.err.toStdString();
  EXPECT_TRUE(open(kOwner)->isEmpty());
}

}  // namespace
