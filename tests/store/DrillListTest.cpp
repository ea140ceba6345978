// The drill list read a window at a time (DrillList) on a real SQLite file
// and on the private PostgreSQL server: windows read in any order give the
// entries in ключ order; the typed beginning of an entry finds it, letter
// case ignored and every character of the typing taken as itself.

#include <gtest/gtest.h>

#include "tests/store/BothKinds.h"
#include "store/DrillList.h"
#include "tests/store/StoreTestSupport.h"

using namespace virdal;
using namespace storetest;

namespace {

constexpr int kDrills = 300;

class DrillListTest : public BothKinds {
 protected:
  // kDrills parts rows, ключ 10, 20, …, designations 000.000-01 … as designs
  // give them, but the four at positions 200 … 203 (see kSpecial).
  void SetUp() override {
    BothKinds::SetUp();
    if (IsSkipped()) return;
    catalogue = open();
    db = catalogue->database();
    Sql(db, "BEGIN");
    for (int n = 1; n <= kDrills; ++n) {
      Sql(db, "INSERT INTO \"Детали\" (\"ключ\", \"наименование_детали\", \"обозначение_детали\", id) "
              "VALUES (?, 'Сверло', ?, ?)",
          {n * 10, "000.000-0" + QString::number(n), n});
    }
    Sql(db, "UPDATE \"Детали\" SET \"обозначение_детали\" = 'АБВ.001' WHERE \"ключ\" = 2010");
    Sql(db, "UPDATE \"Детали\" SET \"обозначение_детали\" = '' WHERE \"ключ\" = 2020");
    Sql(db, "UPDATE \"Детали\" SET \"обозначение_детали\" = 'a*b[c]\\d+.е(' WHERE \"ключ\" = 2030");
    Sql(db, "UPDATE \"Детали\" SET \"обозначение_детали\" = NULL, \"наименование_детали\" = 'Развёртка', "
            "id = NULL WHERE \"ключ\" = 2040");
    Sql(db, "COMMIT");
  }
  // The entry text at `position` as the fixture made it.
  static QString Text(qint64 position) {
    switch (position) {
      case 200: return "АБВ.001  Сверло";
      case 201: return "  Сверло";
      case 202: return "a*b[c]\\d+.е(  Сверло";
      case 203: return "  Развёртка";
      default: return "000.000-0" + QString::number(position + 1) + "  Сверло";
    }
  }
  static QString IdText(qint64 position) { return position == 203 ? "" : QString::number(position + 1); }

  std::unique_ptr<Catalogue> catalogue;
  QSqlDatabase db;
};

TEST_P(DrillListTest, WindowsInAnyOrderGiveTheEntriesInKeyOrder) {
  DrillList list(*catalogue);
  EXPECT_EQ(list.size(), 0);
  EXPECT_TRUE(list.entries(0, 5).empty());  // nothing counted yet
  EXPECT_EQ(list.refresh(), kDrills);
  // From the start, the end, the middle with nothing read near, then near
  // what was read (on up, back down, overlapping), and past the end.
  const std::vector<std::pair<qint64, int>> windows = {
      {0, 20},  {280, 20}, {150, 10}, {160, 30}, {140, 10}, {199, 6},  {290, 50},
      {298, 1}, {0, 1},    {100, 1},  {99, 3},   {300, 5},  {5000, 2}, {250, 0}};
  for (const auto& [first, count] : windows) {
    SCOPED_TRACE(testing::Message() << first << " +" << count);
    const std::vector<DrillListEntry> got = list.entries(first, count);
    const qint64 expected = std::max<qint64>(0, std::min<qint64>(count, kDrills - first));
    ASSERT_EQ(qint64(got.size()), expected);
    for (qint64 i = 0; i < expected; ++i) {
      EXPECT_EQ(got[i].text, Text(first + i)) << first + i;
      EXPECT_EQ(got[i].idText, IdText(first + i)) << first + i;
    }
  }

  // What another designer adds after the count is not part of the list
  // counted; a drill deleted moves the entries after it up.
  Sql(db, "INSERT INTO \"Детали\" (\"ключ\", \"обозначение_детали\") VALUES (99999, 'новое')");
  EXPECT_EQ(list.entries(290, 10).back().text, Text(299));
  EXPECT_EQ(list.entries(295, 10).size(), 5u);
  EXPECT_EQ(list.find("новое"), std::nullopt);
  Sql(db, "DELETE FROM \"Детали\" WHERE \"ключ\" = 10");
  EXPECT_EQ(list.entries(0, 1)[0].text, Text(1));
  EXPECT_EQ(list.refresh(), kDrills);
  EXPECT_EQ(list.entries(299, 1)[0].text, "новое  ");
  EXPECT_EQ(list.find("новое"), 299);
}

TEST_P(DrillListTest, TypedBeginningsFindTheFirstEntryAtOrAfter) {
  DrillList list(*catalogue);
  list.refresh();
  struct Case {
    const char* typed;
    qint64 from;
    std::optional<qint64> found;
  };
  const Case cases[] = {
      {"000.000-01", 0, 0},
      {"000.000-01", 1, 9},       // 000.000-010
      {"000.000-0300", 0, 299},
      {"000.000-0300", 299, 299},
      {"000.000-0201", 0, {}},    // changed to АБВ.001
      {"абв", 0, 200},            // Cyrillic letters of either case
      {"  с", 0, 201},
      {"  Р", 0, 203},
      {"  ", 202, 203},
      {"A*B[C]\\D+.Е(", 0, 202},  // GLOB and regular expression characters as themselves
      {"a?", 0, {}},
      {"000.000.0", 0, {}},
      {"000.000-0[12]", 0, {}},
      {"", 17, 17},
      {"x", 0, {}},
      {"000", 300, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.typed << " from " << k.from);
    EXPECT_EQ(list.find(QString::fromUtf8(k.typed), k.from), k.found);
  }
  // A find leaves a place to read the list from.
  EXPECT_EQ(list.entries(*list.find("000.000-0250"), 2)[1].text, Text(250));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DrillListTest, ::testing::Values(Kind::Sqlite, Kind::Postgres), KindName);

}  // namespace
