// Finding drills as a designer types, on a real SQLite file and on the
// private PostgreSQL server: what a typed text means, the drills each finds
// through the catalogue, the order of a column by value, the rows read a
// page at a time; the find's indexes and the count of Детали that a
// catalogue made before them gets, kept by every way of writing the table.

#include <gtest/gtest.h>

#include <cmath>

#include "sizing/SizeCalculation.h"
#include "store/Catalogue.h"
#include "store/DrillFind.h"
#include "store/DrillList.h"
#include "tests/store/BothKinds.h"
#include "tests/store/StoreTestSupport.h"

using namespace virdal;
using namespace storetest;

namespace {

TEST(DrillFindText, IsReadAsDesignationSizesOrWord) {
  const double inf = INFINITY;
  struct Case {
    const char* typed;
    const char* designation;
    std::optional<std::pair<double, double>> diameter, depth;
    const char* word;
  };
  const Case cases[] = {
      {"", "", {}, {}, ""},
      {"  000.000-1 ", "000.000-1", {}, {}, ""},
      {"000.000-05", "000.000-05", {}, {}, ""},  // not the range 0 … 5
      {"2-3", "2-3", {}, {}, ""},
      {"2,5", "", {{2.5, 2.5}}, {}, ""},
      {"2.5", "2.5", {{2.5, 2.5}}, {}, ""},
      {"2,5×14", "", {{2.5, 2.5}}, {{14, 14}}, ""},
      {"2,5x14", "", {{2.5, 2.5}}, {{14, 14}}, ""},
      {"2,5 х 14", "", {{2.5, 2.5}}, {{14, 14}}, ""},  // a Cyrillic х
      {"×14", "", {}, {{14, 14}}, ""},
      {">10", "", {{10, inf}}, {}, ""},
      {"<1", "", {{-inf, 1}}, {}, ""},
      {"3…2", "", {{2, 3}}, {}, ""},
      {"2 - 3", "", {{2, 3}}, {}, ""},
      {"2..3×>20", "", {{2, 3}}, {{20, inf}}, ""},
      {"сверло", "", {}, {}, "сверло"},
      {"Сталь 9ХС", "", {}, {}, "Сталь 9ХС"},
      {"2×3×4", "", {}, {}, "2×3×4"},
      {"-5", "-5", {}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const DrillFindTerms t = ParseDrillFind(QString::fromUtf8(c.typed));
    EXPECT_EQ(t.designationPrefix, QString::fromUtf8(c.designation));
    EXPECT_EQ(t.word, QString::fromUtf8(c.word));
    ASSERT_EQ(bool(t.diameter), bool(c.diameter));
    if (c.diameter) {
      EXPECT_EQ(t.diameter->low, c.diameter->first);
      EXPECT_EQ(t.diameter->high, c.diameter->second);
    }
    ASSERT_EQ(bool(t.depth), bool(c.depth));
    if (c.depth) {
      EXPECT_EQ(t.depth->low, c.depth->first);
      EXPECT_EQ(t.depth->high, c.depth->second);
    }
  }
  EXPECT_FALSE(ParseDrillFind(">10").diameter->lowIncluded);
  EXPECT_TRUE(ParseDrillFind(">=10").diameter->lowIncluded);
  EXPECT_EQ(PrefixRangeEnd("000.000-1"), QString("000.000-2"));
}

class DrillFindTest : public BothKinds {
 protected:
  // Drills 1 … 6 as designs give them (ids 1 … 6, 000.000-01 …), one with its
  // own name and material, one parts row without sizes.
  void SetUp() override {
    BothKinds::SetUp();
    if (IsSkipped()) return;
    catalogue = open();
    for (const auto& [d, h] : std::vector<std::pair<double, double>>{
             {2.5, 14}, {2.5, 20}, {3, 14}, {10, 50}, {0.5, 5}, {14.333, 14.333}})
      catalogue->appendDrill(CalculateSizes(d, h));
    db = catalogue->database();
    Sql(db, "UPDATE \"Детали\" SET \"наименование_детали\" = 'Сверло СПИРАЛЬНОЕ', "
            "\"наименование_и_марка_материала\" = 'Сталь Р6М5', \"масса_детали\" = '10,5' WHERE id = 4");
    Sql(db, "UPDATE \"Детали\" SET \"масса_детали\" = '9' WHERE id = 2");
    Sql(db, "UPDATE \"Детали\" SET \"масса_детали\" = NULL WHERE id = 3");
    Sql(db, "INSERT INTO \"Детали\" (\"обозначение_детали\", \"наименование_детали\") VALUES ('АБВ.001', 'Развёртка')");
  }
  // The ids (0 for none) the find gives, in its order.
  std::vector<int> ids(const QString& typed, const DrillOrder& order = {}) {
    DrillTableFind find(*catalogue);
    const qint64 n = find.run(ParseDrillFind(typed), order);
    std::vector<int> out;
    for (const DrillTableRow& r : find.rows(0, 100)) out.push_back(r.values.value("id").toInt());
    EXPECT_EQ(qint64(out.size()), n);
    return out;
  }
  std::unique_ptr<Catalogue> catalogue;
  QSqlDatabase db;
};

TEST_P(DrillFindTest, FindsByDesignationSizesAndWords) {
  using V = std::vector<int>;
  const std::pair<const char*, V> cases[] = {
      {"", V{1, 2, 3, 4, 5, 6, 0}},
      {"000.000-0", V{1, 2, 3, 4, 5, 6}},
      {"000.000-03", V{3}},
      {"000.000-07", V{}},
      {"АБВ", V{0}},  // a word: the designation holds it too
      {"2,5", V{1, 2}},
      {"2.5", V{1, 2}},
      {"2,5×14", V{1}},
      {"2,5x20", V{2}},
      {"×14", V{1, 3}},
      {"×14,333", V{6}},  // the depth as the design stores it (р2 rounded)
      {"14,333", V{6}},
      {">5", V{4, 6}},
      {">=10", V{4, 6}},
      {"<1", V{5}},
      {"2…3", V{1, 2, 3}},
      {"2 - 3×>15", V{2}},
      {"спиральн", V{4}},  // letter case ignored, Cyrillic too
      {"р6м5", V{4}},
      {"сверло", V{1, 2, 3, 4, 5, 6}},
      {"развёрт", V{0}},
      {"*", V{}},  // a pattern character is itself
      {"Нет такого", V{}},
      {"9,99", V{}},
  };
  for (const auto& [typed, want] : cases) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(ids(QString::fromUtf8(typed)), want);
  }
}

TEST_P(DrillFindTest, SortsColumnsByValueEitherWay) {
  using V = std::vector<int>;
  // Numbers as numbers (10 after 2,5), the mass text as its number (9 before
  // 10,5), empty cells last; descending is the exact reverse.
  EXPECT_EQ(ids("", {"р1", false}), (V{5, 1, 2, 3, 4, 6, 0}));
  EXPECT_EQ(ids("", {"р1", true}), (V{0, 6, 4, 3, 2, 1, 5}));
  EXPECT_EQ(ids("000.000", {"масса_детали", false}), (V{1, 5, 6, 2, 4, 3}));
  EXPECT_EQ(ids("", {"ключ", true}), (V{0, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(ids("2,5", {"р2", true}), (V{2, 1}));
  EXPECT_EQ(ids("", {"обозначение_детали", true}).front(), 0);  // «АБВ.001» after every digit
  DrillTableFind find(*catalogue);
  EXPECT_THROW(find.run({}, {"р1; DROP TABLE \"Детали\"", false}), CatalogueError);
  EXPECT_EQ(Sql(db, "SELECT count(*) FROM \"Детали\"").toInt(), 7);
}

TEST_P(DrillFindTest, ReadsPagesAndFollowsDeletions) {
  for (const bool keyed : {false, true}) {
    SCOPED_TRACE(keyed ? "keyed" : "by position");
    DrillTableFind find(*catalogue);
    const DrillOrder order = keyed ? DrillOrder{"ключ", true} : DrillOrder{};
    ASSERT_EQ(find.run({}, order), 7);
    const auto all = find.rows(0, 100);
    ASSERT_EQ(all.size(), 7u);
    const auto middle = find.rows(2, 3);
    ASSERT_EQ(middle.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(middle[i].key, all[2 + i].key);
    EXPECT_EQ(all.front().key < all.back().key, !keyed);  // ascending, or descending
    EXPECT_EQ(find.rows(5, 10).size(), 2u);
    EXPECT_TRUE(find.rows(7, 1).empty());
    // A row deleted: the later ones move up.
    Sql(db, "DELETE FROM \"Запрос1\" WHERE \"ключ\" = ?", {middle[0].key});
    find.removed(2);
    EXPECT_EQ(find.size(), 6);
    EXPECT_EQ(find.rows(2, 1).at(0).key, middle[1].key);
    catalogue->appendDrill(CalculateSizes(keyed ? 2.5 : 3, 14));  // the deleted one back, for the next round
  }
}

// A catalogue made before the find: no depth index, no count of Детали. A
// writer's open adds the indexes (once; opening again changes nothing); the
// list counts the table until the first design adds the count, which every
// way of writing Детали then keeps.
TEST_P(DrillFindTest, OldCatalogueGetsIndexesAndTheCountOfParts) {
  const QString indexes = postgres() ? "SELECT count(*) FROM pg_indexes WHERE indexname IN "
                                       "('Размеры_р2', 'Детали_обозначение_байты')"
                                     : "SELECT count(*) FROM sqlite_master WHERE name = 'Размеры_р2'";
  const int wanted = postgres() ? 2 : 1;
  EXPECT_EQ(Sql(db, indexes).toInt(), wanted);
  ForgetRowCount(db, postgres());
  Sql(db, "DROP INDEX \"Размеры_р2\"");
  if (postgres()) Sql(db, "DROP INDEX \"Детали_обозначение_байты\"");
  {
    CatalogueOptions reader = options;
    reader.reader = true;
    OpenCatalogue(where, reader);
    EXPECT_EQ(Sql(db, indexes).toInt(), 0);  // a reader changes nothing
  }
  for (int again = 0; again < 2; ++again) OpenCatalogue(where, options);
  EXPECT_EQ(Sql(db, indexes).toInt(), wanted);

  const auto c = open();
  const auto listed = [&] {
    DrillList list(*c);
    return list.refresh();
  };
  EXPECT_EQ(listed(), 7);  // counted
  c->appendDrill(CalculateSizes(4, 20));
  const auto counter = [&] {
    return Sql(db, "SELECT \"строк\" FROM \"Счётчики\" WHERE \"таблица\" = 'Детали'");
  };
  EXPECT_EQ(counter().toInt(), 8);
  CatalogueRows imported;
  imported.sizes = {{9001, {}}};
  imported.parts = {{1, {}, {QString("Сверло"), QString("ИМП.001")}, {}, 9001}, {2, {}, {}, {}, {}}};
  struct Write {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Write> writes = {
      {"an import appended", [&] { c->importRows(imported, true); }},
      {"a drill deleted through Запрос1",
       [&] { Sql(db, "DELETE FROM \"Запрос1\" WHERE id = (SELECT min(id) FROM \"Детали\")"); }},
      {"the table's deletion", [&] {
         DrillTableFind find(*c);
         find.run(ParseDrillFind("000.000-02"), {});
         c->deleteDrill(find.rows(0, 1).at(0));
       }},
      {"parts rows deleted in bulk", [&] { Sql(db, "DELETE FROM \"Детали\" WHERE id IS NULL"); }},
      {"a design", [&] { c->appendDrill(CalculateSizes(5, 20)); }},
      {"the table emptied", [&] {
         Sql(db, postgres() ? "TRUNCATE \"Детали\"" : "DELETE FROM \"Детали\"");
       }},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.name);
    w.run();
    const qint64 rows = Sql(db, "SELECT count(*) FROM \"Детали\"").toLongLong();
    EXPECT_EQ(counter().toLongLong(), rows);
    EXPECT_EQ(listed(), rows);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DrillFindTest, ::testing::Values(Kind::Sqlite, Kind::Postgres), KindName);

}  // namespace
