// copy: a catalogue into another, empty one (an SQLite file or a database of
// the private PostgreSQL server), every row with its ids; refused into a
// catalogue that holds drills; all or nothing.

#include "sizing/SizeCalculation.h"
#include "store/Catalogue.h"
#include "tests/store/BothKinds.h"
#include "tests/support/CliRun.h"

#include <QRegularExpression>
#include <QSqlQuery>

using namespace virdal;
using storetest::BothKinds;
using storetest::Kind;

namespace {

void Sql(QSqlDatabase db, const QString& sql) {
  QSqlQuery q(db);
  ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

// A catalogue as a designer's file may hold it: a deleted drill (a gap in
// the ids and designations), a parts row without sizes, an empty size, a
// size that is no short decimal.
QString MakeSource(const QTemporaryDir& dir) {
  const QString path = dir.filePath("source.db");
  const auto c = OpenCatalogue(path);
  for (double d : {2.5, 3.0, 3.5, 4.0, 4.5}) c->appendDrill(CalculateSizes(d, 14));
  QSqlDatabase db = c->database();
  Sql(db, "DELETE FROM \"Детали\" WHERE id = 3");
  Sql(db, "DELETE FROM \"Размеры\" WHERE id = 3");
  Sql(db, "UPDATE \"Размеры\" SET \"р14\" = NULL, \"р1\" = 0.1 + 0.2 WHERE id = 5");
  Sql(db, "INSERT INTO \"Детали\" (\"наименование_детали\", \"обозначение_детали\") VALUES ('Без размеров', '')");
  return path;
}

void ExpectSameRows(const CatalogueRows& a, const CatalogueRows& b) {
  ASSERT_EQ(a.sizes.size(), b.sizes.size());
  ASSERT_EQ(a.parts.size(), b.parts.size());
  for (std::size_t i = 0; i < a.sizes.size(); ++i) {
    EXPECT_EQ(a.sizes[i].id, b.sizes[i].id);
    EXPECT_EQ(a.sizes[i].р, b.sizes[i].р) << "sizes row " << a.sizes[i].id;  // exactly
  }
  for (std::size_t i = 0; i < a.parts.size(); ++i) {
    const PartsRow& x = a.parts[i];
    const PartsRow& y = b.parts[i];
    EXPECT_TRUE(x.ключ == y.ключ && x.код_детали == y.код_детали && x.texts == y.texts &&
                x.номер_чертежа == y.номер_чертежа && x.id == y.id)
        << "parts row " << x.ключ;
  }
}

class Copy : public BothKinds {
 protected:
  void SetUp() override {
    BothKinds::SetUp();
    if (IsSkipped()) return;
    if (!postgres()) where = dir.filePath("target.db");
    test::PgServer::SetPasswordVariable(options.password.toUtf8());
  }
  void TearDown() override { test::PgServer::SetPasswordVariable({}); }
  test::CliResult copy(const QString& from) { return test::RunCli({"--db", where, "copy", "--from", from}); }
};

TEST_P(Copy, EveryRowWithItsIdsAndTheNumberingGoesOn) {
  const QString source = MakeSource(dir);
  const test::CliResult r = copy(source);
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("строк размеров 4, строк деталей 5")) << r.err.toStdString();

  const auto from = OpenCatalogue(source);
  const auto to = open();
  ExpectSameRows(from->readRows(), to->readRows());
  // The next design is the one the source would have made.
  const DesignedDrill there = to->appendDrill(CalculateSizes(5, 20));
  const DesignedDrill here = from->appendDrill(CalculateSizes(5, 20));
  EXPECT_EQ(there.id, 6);
  EXPECT_EQ(there.designation, "000.000-06");
  EXPECT_EQ(there.id, here.id);
  EXPECT_EQ(there.designation, here.designation);
  // The drill list reads the same.
  EXPECT_EQ(test::RunCli({"--db", where, "list"}).out, test::RunCli({"--db", source, "list"}).out);
}

TEST_P(Copy, IsRefusedIntoACatalogueThatHoldsDrillsAndFromNothing) {
  const QString source = MakeSource(dir);
  open()->appendDrill(CalculateSizes(10, 40));

  const test::CliResult full = copy(source);
  EXPECT_EQ(full.status, 1);
  EXPECT_TRUE(full.err.contains("не пуст") && full.err.contains("только в пустой каталог"))
      << full.err.toStdString();
  const CatalogueRows after = open()->readRows();
  ASSERT_EQ(after.sizes.size(), 1u);
  EXPECT_EQ(after.parts.size(), 1u);

  const test::CliResult missing = copy(dir.filePath("nosuch.db"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.err.contains("нет каталога")) << missing.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("nosuch.db")));

  const test::CliResult bare = test::RunCli({"--db", where, "copy"});
  EXPECT_EQ(bare.status, 1);
  EXPECT_TRUE(bare.err.contains("--from")) << bare.err.toStdString();
}

// From the server back into a file: the source read in one snapshot of
// PostgreSQL's.
TEST(CopyFromPostgres, IntoAFileWithEveryRow) {
  const test::PgServer server = test::PgServer::Shared();
  if (!server.ok()) GTEST_SKIP() << "no private PostgreSQL server (VIRDAL_TEST_PG_STATE)";
  CatalogueOptions options;
  options.password = server.password();
  const QString where = server.freshDatabase();
  const auto source = OpenCatalogue(where, options);
  for (double d : {2.5, 3.0, 3.5}) source->appendDrill(CalculateSizes(d, 14));
  Sql(source->database(), "DELETE FROM \"Размеры\" WHERE id = 2");  // a parts row left without sizes
  QTemporaryDir dir;
  const QString file = dir.filePath("back.db");
  test::PgServer::SetPasswordVariable(options.password.toUtf8());
  const test::CliResult r = test::RunCli({"--db", file, "copy", "--from", where});
  test::PgServer::SetPasswordVariable({});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  ExpectSameRows(source->readRows(), OpenCatalogue(file)->readRows());
}

INSTANTIATE_TEST_SUITE_P(Target, Copy, ::testing::Values(Kind::Sqlite, Kind::Postgres), storetest::KindName);

}  // namespace
