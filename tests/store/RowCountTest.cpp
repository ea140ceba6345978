// The row count of Размеры that the catalogue keeps for the designations, on
// a real SQLite file and on the private PostgreSQL server: whatever writes
// the table, the next designation is the table's row count with the new
// drill; a catalogue made before the count gets it from its first design or
// import, never from a reader.

#include <gtest/gtest.h>

#include "store/Catalogue.h"
#include "store/CatalogueRows.h"
#include "tests/store/BothKinds.h"
#include "sizing/SizeCalculation.h"
#include "tests/store/StoreTestSupport.h"

using namespace virdal;
using namespace storetest;
using namespace virdal::test;

namespace {

class RowCount : public BothKinds {
 protected:
  bool hasCounter(QSqlDatabase db) const {
    return Sql(db, postgres() ? "SELECT to_regclass('\"Счётчики\"') IS NOT NULL"
                              : "SELECT count(*) FROM sqlite_master WHERE name = 'Счётчики'")
        .toBool();
  }
  // The designation RowCount gives, counted by the database itself: the
  // count, or the next number no other drill than `id` goes by.
  static QString Expected(QSqlDatabase db, int id) {
    for (long long n = Sql(db, "SELECT count(*) FROM \"Размеры\"").toLongLong();; ++n) {
      const QString text = "000.000-0" + QString::number(n);
      if (Sql(db, "SELECT count(*) FROM \"Детали\" WHERE (\"обозначение_детали\" = ? OR \"№_чертежа\" = ?) "
                  "AND id <> ?",
              {text, n, id})
              .toInt() == 0)
        return text;
    }
  }

};

TEST_P(RowCount, TheNextDesignationCountsTheTableWhateverWroteIt) {
  const auto c = open();
  QSqlDatabase db = c->database();
  EXPECT_EQ(c->appendDrill(CalculateSizes(2.5, 14)).designation, "000.000-01");
  EXPECT_EQ(c->appendDrill(CalculateSizes(3, 20)).designation, "000.000-02");

  // A catalogue made before the count, with rows written without it.
  ForgetRowCount(db, postgres());
  Sql(db, "INSERT INTO \"Размеры\" (\"р1\") VALUES (1), (2), (3)");
  Sql(db, "DELETE FROM \"Размеры\" WHERE \"р1\" = 2");
  {
    // Readers leave it as it is, in this process and in the command line.
    const auto reader = open();
    reader->drillList();
    reader->sizeTexts(1);
    reader->loadDrillForDrawing(1);
    reader->readDrillTable([](const DrillTableRow&) {});
    EXPECT_FALSE(reader->isEmpty());
    if (postgres()) qputenv("PGPASSWORD", server.password().toUtf8());
    EXPECT_EQ(RunCli({"--db", where, "list"}).status, 0);
    qunsetenv("PGPASSWORD");
    EXPECT_FALSE(hasCounter(db));
  }
  // Its first design adds the count.
  EXPECT_EQ(c->appendDrill(CalculateSizes(2.5, 14)).designation, "000.000-05");
  EXPECT_TRUE(hasCounter(db));

  // Every other way of writing the table, each followed by a design of this
  // catalogue object and one of a new one (a new run of the program).
  const CatalogueRows imported = [] {
    CatalogueRows rows;
    rows.sizes = {{7001, {}}, {7002, {}}};
    rows.parts = {{1, {}, {}, {}, 7001}};
    return rows;
  }();
  struct Write {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Write> writes = {
      {"a drill deleted through Запрос1",
       [&] { Sql(db, "DELETE FROM \"Запрос1\" WHERE id = (SELECT min(id) FROM \"Детали\")"); }},
      {"rows inserted in bulk",
       [&] {
         Sql(db, postgres() ? "INSERT INTO \"Размеры\" (\"р1\") SELECT g FROM generate_series(1, 500) g"
                            : "WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < 500) "
                              "INSERT INTO \"Размеры\" (\"р1\") SELECT n FROM g");
       }},
      {"rows deleted in bulk", [&] { Sql(db, "DELETE FROM \"Размеры\" WHERE \"р1\" < 300"); }},
      {"an import appended", [&] { c->importRows(imported, true); }},
      {"the counter row removed by hand", [&] { Sql(db, "DELETE FROM \"Счётчики\""); }},
      {"the table emptied",
       [&] {
         Sql(db, "DELETE FROM \"Детали\"");
         Sql(db, postgres() ? "TRUNCATE \"Размеры\"" : "DELETE FROM \"Размеры\"");
       }},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.name);
    w.run();
    for (const bool again : {false, true}) {
      const auto fresh = again ? open() : nullptr;
      Catalogue& designer = again ? *fresh : *c;
      const DesignedDrill d = designer.appendDrill(CalculateSizes(2.5, 14));
      EXPECT_EQ(d.designation, Expected(db, d.id));
      EXPECT_EQ(d.rowCount, Sql(db, "SELECT count(*) FROM \"Размеры\"").toLongLong());
    }
  }
}

// An import into a catalogue made before the count adds it in the import's
// transaction, and counts the rows it writes.
TEST_P(RowCount, AnImportAddsTheCount) {
  const auto c = open();
  QSqlDatabase db = c->database();
  ForgetRowCount(db, postgres());
  CatalogueRows rows;
  for (int id = 1; id <= 40; ++id) rows.sizes.push_back({id * 3, {}});
  rows.parts = {{5, {}, {}, {}, 3}};
  c->importRows(rows, false);
  EXPECT_TRUE(hasCounter(db));
  EXPECT_EQ(Sql(db, "SELECT \"строк\" FROM \"Счётчики\"").toInt(), 40);
  EXPECT_EQ(OpenCatalogue(where, options)->appendDrill(CalculateSizes(3, 20)).designation, "000.000-041");
}

INSTANTIATE_TEST_SUITE_P(Kinds, RowCount, ::testing::Values(Kind::Sqlite, Kind::Postgres), KindName);

}  // namespace
