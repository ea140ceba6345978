// One designation per drill, and the look-up of a drill by its sizes, on a
// real SQLite file and on the private PostgreSQL server: a new drill takes
// the row count unless a stored drill goes by that number; an appended import
// answers its clashing designations; --reuse asks the catalogue through its
// index on р1 and р2.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>

#include "tests/store/BothKinds.h"
#include "store/Catalogue.h"
#include "store/CatalogueRows.h"
#include "store/CatalogueSchema.h"
#include "sizing/SizeCalculation.h"
#include "tests/store/StoreTestSupport.h"

using namespace virdal;
using namespace storetest;

namespace {

class Designations : public BothKinds {
 protected:
  // The catalogue's designation and drawing number of drill `id`.
  static QString NumberOf(QSqlDatabase db, int id) {
    QSqlQuery q(db);
    q.prepare("SELECT \"обозначение_детали\", \"№_чертежа\" FROM \"Детали\" WHERE id = ?");
    q.addBindValue(id);
    if (!q.exec() || !q.next()) return "?";
    return q.value(0).toString() + " №" + q.value(1).toString();
  }
  void deleteDrill(QSqlDatabase db, int id) {
    Sql(db, "DELETE FROM \"Запрос1\" WHERE id = ?", {id});
  }
  QStringList told;
  std::unique_ptr<Catalogue> openTelling() {
    CatalogueOptions o = options;
    o.notify = [this](const CatalogueNotice& n) {
      if (n.kind != CatalogueNotice::Kind::Created) told << n.text;
    };
    return OpenCatalogue(where, o);
  }
};

TEST_P(Designations, ADeletionNeverMakesANewDrillRepeatAStoredNumber) {
  const auto c = open();
  QSqlDatabase db = c->database();
  std::vector<int> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(c->appendDrill(CalculateSizes(2.5 + i, 14)).id);
  // Nobody deleted: the row count, as always.
  EXPECT_EQ(NumberOf(db, ids[2]), "000.000-03 №3");

  // The count is 3 again, whose number the last drill holds: the next free one.
  deleteDrill(db, ids[1]);
  const DesignedDrill fourth = c->appendDrill(CalculateSizes(6, 14));
  EXPECT_EQ(fourth.designation, "000.000-04");
  EXPECT_EQ(NumberOf(db, fourth.id), "000.000-04 №4");

  // A drawing number in use counts as well as the designation's text.
  Sql(db, "UPDATE \"Детали\" SET \"обозначение_детали\" = 'особое' WHERE id = ?", {fourth.id});
  deleteDrill(db, ids[0]);  // 2 rows left: the count with a new drill is 3, then 4
  const DesignedDrill fifth = open()->appendDrill(CalculateSizes(7, 14));
  EXPECT_EQ(NumberOf(db, fifth.id), "000.000-05 №5");

  // Back to the count once it is free: 4 rows with the new one.
  Sql(db, "UPDATE \"Детали\" SET \"№_чертежа\" = 40 WHERE id = ?", {fourth.id});
  EXPECT_EQ(c->appendDrill(CalculateSizes(8, 14)).designation, "000.000-04");

  // The catalogue refuses a second drill of one designation.
  EXPECT_ANY_THROW(Sql(db, "INSERT INTO \"Детали\" (\"обозначение_детали\") VALUES ('000.000-04')"));
}

// A catalogue that holds two drills of one designation keeps them, says
// which they are, and numbers new drills past them.
TEST_P(Designations, ACatalogueWithRepeatsKeepsThemAndNamesThem) {
  {
    const auto c = open();
    QSqlDatabase db = c->database();
    c->appendDrill(CalculateSizes(2.5, 14));
    c->appendDrill(CalculateSizes(3, 14));
    Sql(db, "DROP INDEX \"Детали_обозначение\"");
    Sql(db, "UPDATE \"Детали\" SET \"обозначение_детали\" = '000.000-01'");
  }
  const auto c = openTelling();
  EXPECT_EQ(c->appendDrill(CalculateSizes(4, 14)).designation, "000.000-03");
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].contains("«000.000-01» (id 1, 2)")) << told[0].toStdString();
  // The list tells the two apart by their ids.
  const std::vector<DrillListEntry> list = c->drillList();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].text, "000.000-01  Сверло (id 1)");
  EXPECT_EQ(list[1].text, "000.000-01  Сверло (id 2)");
  EXPECT_EQ(list[2].text, "000.000-03  Сверло");
  // The plain index serves the look-ups; the next process is not told again.
  told.clear();
  openTelling()->appendDrill(CalculateSizes(5, 14));
  EXPECT_TRUE(told.isEmpty());
}

// An append whose designations are in use: refused naming them, or the rows
// renumbered, or left out with the sizes rows only they name.
TEST_P(Designations, AnAppendedImportAnswersItsClashes) {
  const auto c = open();
  QSqlDatabase db = c->database();
  c->appendDrill(CalculateSizes(2.5, 14));  // 000.000-01
  c->appendDrill(CalculateSizes(3, 14));    // 000.000-02
  CatalogueRows rows;
  rows.sizes = {{11, {1.0}}, {12, {2.0}}, {13, {3.0}}};
  const auto part = [](int key, std::optional<QString> designation, std::optional<int> number, int id) {
    PartsRow p;
    p.ключ = key;
    p.texts[1] = designation;
    p.номер_чертежа = number;
    p.id = id;
    return p;
  };
  rows.parts = {part(1, "000.000-02", 2, 11), part(2, "Д-7", 7, 12), part(3, "Д-7", 8, 13),
                part(4, std::nullopt, std::nullopt, 13)};
  EXPECT_EQ(c->clashingDesignations(rows), QStringList({"000.000-02", "Д-7"}));

  const std::string refused = [&] {
    try {
      c->importRows(rows, true);
    } catch (const ImportError& e) {
      return std::string(e.what());
    }
    return std::string();
  }();
  EXPECT_NE(refused.find("«000.000-02», «Д-7»"), std::string::npos) << refused;
  EXPECT_EQ(c->drillList().size(), 2u);

  const ImportCounts renumbered = c->importRows(rows, true, {}, ClashAnswer::Renumber);
  EXPECT_EQ(renumbered.renumberedPartsRows, 2);
  // The count with the import's sizes is 5; 7 and 8 are the file's own numbers.
  QStringList numbers;
  QSqlQuery q(db);
  ASSERT_TRUE(q.exec("SELECT \"обозначение_детали\", COALESCE(CAST(\"№_чертежа\" AS varchar(20)), '') "
                     "FROM \"Детали\" ORDER BY \"ключ\""));
  while (q.next()) numbers << q.value(0).toString() + " " + q.value(1).toString();
  EXPECT_EQ(numbers, QStringList({"000.000-01 1", "000.000-02 2", "000.000-05 5", "Д-7 7",
                                  "000.000-06 6", " "}));

  const int sizesBefore = Sql(db, "SELECT count(*) FROM \"Размеры\"").toInt();
  CatalogueRows again = rows;
  again.parts.pop_back();  // sizes row 13 then named by a skipped row only
  const ImportCounts skipped = c->importRows(again, true, {}, ClashAnswer::Skip);
  EXPECT_EQ(skipped.skippedPartsRows, 3);  // every designation is in use now
  EXPECT_EQ(skipped.partsRows, 0);
  EXPECT_EQ(skipped.skippedSizesRows, 3);
  EXPECT_EQ(Sql(db, "SELECT count(*) FROM \"Размеры\"").toInt(), sizesBefore);
}

// --reuse: the drill of exactly these sizes, found by the catalogue; a size
// one unit in the last place away, a NULL size or a missing text finds none.
TEST_P(Designations, TheLookUpBySizesIsExactAndUsesTheIndex) {
  const auto c = open();
  QSqlDatabase db = c->database();
  const Sizes wanted = CalculateSizes(2.5, 14);
  c->appendDrill(CalculateSizes(3, 14));
  const DesignedDrill first = c->appendDrill(wanted);
  c->appendDrill(wanted);
  ASSERT_TRUE(c->findDrillWithSizes(wanted));
  EXPECT_EQ(c->findDrillWithSizes(wanted)->id, first.id);
  EXPECT_EQ(c->findDrillWithSizes(wanted)->designation, first.designation);
  EXPECT_FALSE(c->findDrillWithSizes(CalculateSizes(2.5, 14.5)));

  struct Spoil {
    const char* what;
    QString sql;
    QVariant value;
  };
  const std::vector<Spoil> spoils = {
      {"р14 one unit away", "UPDATE \"Размеры\" SET \"р14\" = ? WHERE id = ?",
       std::nextafter(wanted.at(14), 1e9)},
      {"р7 NULL", "UPDATE \"Размеры\" SET \"р7\" = ? WHERE id = ?", QVariant(QMetaType::fromType<double>())},
      {"no mass", "UPDATE \"Детали\" SET \"масса_детали\" = ? WHERE id = ?", QVariant(QMetaType::fromType<QString>())},
  };
  for (const Spoil& s : spoils) {
    SCOPED_TRACE(s.what);
    Sql(db, "DELETE FROM \"Запрос1\"");
    const DesignedDrill spoilt = c->appendDrill(wanted);
    Sql(db, s.sql, {s.value, spoilt.id});
    EXPECT_FALSE(c->findDrillWithSizes(wanted));
    const DesignedDrill whole = c->appendDrill(wanted);
    ASSERT_TRUE(c->findDrillWithSizes(wanted));
    EXPECT_EQ(c->findDrillWithSizes(wanted)->id, whole.id);
  }

  // The plan narrows on the index of р1 and р2.
  QSqlQuery plan(db);
  if (postgres()) {
    Sql(db, "SET enable_seqscan = off");
    ASSERT_TRUE(plan.exec("EXPLAIN SELECT id FROM \"Размеры\" WHERE \"р1\" = 1.5 AND \"р2\" = 2.5"));
  } else {
    // The very statement of the look-up.
    ASSERT_TRUE(plan.prepare("EXPLAIN QUERY PLAN " + schema::SelectDrillWithSizes()));
    for (int n = 1; n <= 14; ++n) plan.addBindValue(wanted.at(n));
    ASSERT_TRUE(plan.exec());
  }
  QString text;
  while (plan.next()) text += plan.value(postgres() ? 0 : 3).toString() + "\n";
  EXPECT_TRUE(text.contains("Размеры_р1_р2")) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Catalogue, Designations, ::testing::Values(Kind::Sqlite, Kind::Postgres), KindName);

}  // namespace

namespace {

// A PostgreSQL user who may write the tables but not make indexes: told
// once, and served without them.
TEST(DesignationsPostgres, AUserWhoMayNotMakeTheIndexesIsToldOnce) {
  virdal::test::PgServer server = virdal::test::PgServer::Shared();
  if (!server.ok()) GTEST_SKIP() << "no private PostgreSQL server (VIRDAL_TEST_PG_STATE)";
  const QString where = server.freshDatabase();
  CatalogueOptions owner;
  owner.password = server.password();
  {
    const auto c = OpenCatalogue(where, owner);
    c->appendDrill(CalculateSizes(2.5, 14));
    QSqlDatabase db = c->database();
    for (const char* index : {"Размеры_р1_р2", "Детали_№_чертежа", "Детали_обозначение"})
      Sql(db, QString("DROP INDEX \"%1\"").arg(index));
    Sql(db, "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'virdal_writer') THEN "
            "CREATE ROLE virdal_writer LOGIN PASSWORD 'writer'; END IF; END $$");
    Sql(db, "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO virdal_writer");
    Sql(db, "GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO virdal_writer");
  }
  QString asWriter = where;
  asWriter.replace(QRegularExpression("//[^@]*@"), "//virdal_writer@");
  CatalogueOptions writer;
  writer.password = "writer";
  QStringList told;
  writer.notify = [&](const CatalogueNotice& n) {
    if (n.kind == CatalogueNotice::Kind::IndexesNotMade) told << n.text;
  };
  const auto c = OpenCatalogue(asWriter, writer);
  ASSERT_TRUE(c->findDrillWithSizes(CalculateSizes(2.5, 14)));
  EXPECT_EQ(c->appendDrill(CalculateSizes(3, 14)).designation, "000.000-02");
  EXPECT_FALSE(c->findDrillWithSizes(CalculateSizes(3, 15)));
  EXPECT_EQ(told.size(), 1) << told.join("\n").toStdString();
}

}  // namespace
