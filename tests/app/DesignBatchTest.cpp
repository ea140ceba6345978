// Designing the holes of a CSV table: the table's grammar, the drills stored
// one transaction each on a real SQLite file, the refused lines named.

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "DesignBatch.h"
#include "GeometryWarning.h"
#include "DesignDrill.h"

namespace virdal {
namespace {

struct Row {
  int line;
  std::string diameter, depth;
  bool operator==(const Row&) const = default;
};

struct TableCase {
  const char* name;
  std::string bytes;
  std::vector<Row> rows;
  std::vector<std::pair<int, const char*>> refused;  // line, a part of the reason
};

TEST(HoleTable, Grammar) {
  const TableCase cases[] = {
      {"BOM, header, CR LF, blank lines, quotes, both separators",
       "\xEF\xBB\xBF\xD0\x94\xD0\xB8\xD0\xB0\xD0\xBC\xD0\xB5\xD1\x82\xD1\x80;depth\r\n2,5;14\r\n\r\n  \r\n"
       "\"10.5\" ; \"5;0\"\r\n",
       {{2, "2,5", "14"}, {5, "10.5", "5;0"}},
       {}},
      {"no header, LF, empty trailing cells, an empty row of cells, no last line end",
       "3;20;\n;;\n 4 ;\t5", {{1, "3", "20"}, {3, "4", "5"}}, {}},
      {"lone CR line ends", "1;2\r3;4\r", {{1, "1", "2"}, {2, "3", "4"}}, {}},
      {"a first line with a number is a row, not a header", "2,5;abc\nd;h\n",
       {{1, "2,5", "abc"}, {2, "d", "h"}}, {}},
      {"a header alone", "diameter;depth\r\n", {}, {}},
      {"wrong shapes keep their line numbers",
       "d;h\n2,5\n1;2;3\n\n\"2;5\n2,5,14\n;7\n",
       {{7, "", "7"}},
       {{2, "одно значение"}, {3, "лишние столбцы"}, {5, "незакрытая кавычка"}, {6, "одно значение"}}},
  };
  for (const TableCase& c : cases) {
    const HoleTable t = ParseHoleTable(c.bytes);
    std::vector<Row> rows;
    for (const HoleRow& r : t.rows) rows.push_back({r.line, r.diameter, r.depth});
    EXPECT_EQ(rows, c.rows) << c.name;
    ASSERT_EQ(t.refused.size(), c.refused.size()) << c.name;
    for (std::size_t i = 0; i < c.refused.size(); ++i) {
      EXPECT_EQ(t.refused[i].line, c.refused[i].first) << c.name;
      EXPECT_NE(t.refused[i].reason.find(c.refused[i].second), std::string::npos)
          << c.name << ": " << t.refused[i].reason;
      EXPECT_NE(t.refused[i].reason.find("диаметр;глубина"), std::string::npos) << c.name;
    }
  }
}

// The message a single design gives for the same two texts.
std::string SingleDesignMessage(Catalogue& c, const std::string& d, const std::string& h) {
  try {
    DesignDrill(c, d, h, DecimalPoint::Accepted);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(designed)";
}

class DesignBatchTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path() const { return dir.filePath("sverla.db"); }
};

TEST_F(DesignBatchTest, GoodRowsDesignedInOrderBadRowsNamedWithTheSingleDesignsMessages) {
  const HoleTable table = ParseHoleTable(
      "диаметр;глубина\n2,5;14\n-2;14\n10;50\n0;5\n3;abc\n1e308;5\n3.0;20\n");
  const DesignBatchResult check = CheckDesignBatch(table);
  const auto cOpened = OpenCatalogue(path());
  Catalogue& c = *cOpened;
  std::vector<std::pair<std::size_t, std::size_t>> told;
  const DesignBatchResult r = DesignBatch(c, table, [&](std::size_t done, std::size_t total) {
    told.emplace_back(done, total);
    return true;
  });
  ASSERT_EQ(r.designed.size(), 3u);
  EXPECT_EQ(r.accepted, 3u);
  EXPECT_FALSE(r.stopped || r.cancelled);
  const int lines[] = {2, 4, 8};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.designed[i].line, lines[i]);
    EXPECT_EQ(r.designed[i].drill.designation, "000.000-0" + QString::number(i + 1));
  }
  EXPECT_EQ(c.sizeTexts(r.designed[1].drill.id)[12], "1,92");  // 10 × 50: р13
  EXPECT_EQ(c.sizeTexts(r.designed[2].drill.id)[2], "21,05");  // 3 × 20: р3
  EXPECT_EQ(told.size(), 7u);
  EXPECT_EQ(told.back(), std::make_pair(std::size_t{7}, std::size_t{7}));

  const std::vector<std::pair<int, std::pair<std::string, std::string>>> bad = {
      {3, {"-2", "14"}}, {5, {"0", "5"}}, {6, {"3", "abc"}}, {7, {"1e308", "5"}}};
  ASSERT_EQ(r.refused.size(), bad.size());
  for (std::size_t i = 0; i < bad.size(); ++i) {
    EXPECT_EQ(r.refused[i].line, bad[i].first);
    EXPECT_EQ(r.refused[i].reason, SingleDesignMessage(c, bad[i].second.first, bad[i].second.second));
  }
  // The dry run says the same, line for line, and stored nothing.
  EXPECT_EQ(check.accepted, r.accepted);
  ASSERT_EQ(check.refused.size(), r.refused.size());
  for (std::size_t i = 0; i < r.refused.size(); ++i) {
    EXPECT_EQ(check.refused[i].line, r.refused[i].line);
    EXPECT_EQ(check.refused[i].reason, r.refused[i].reason);
  }
  EXPECT_TRUE(check.designed.empty());
  EXPECT_EQ(c.drillList().size(), 3u);
}

// Holes outside the range the drawings are made for are designed, and the
// result names their lines with the warning; the dry run says the same.
// So are drills whose part cannot exist as drawn (2,5 × 15: the fillet is
// larger than its step; 0,05 × 0,5 also: the blade is thicker than the neck).
TEST_F(DesignBatchTest, RowsOutsideTheDrawingsRangeAreDesignedWithTheWarning) {
  const HoleTable table = ParseHoleTable("60;100\n2,5;14\n0,05;0,5\n2,5;15\n");
  const auto cOpened = OpenCatalogue(path());
  Catalogue& c = *cOpened;
  const DesignBatchResult r = DesignBatch(c, table);
  const DesignBatchResult check = CheckDesignBatch(table);
  EXPECT_EQ(r.designed.size(), 4u);
  for (const DesignBatchResult* result : {&r, &check}) {
    ASSERT_EQ(result->warned.size(), 4u);
    EXPECT_EQ(result->warned[0].line, 1);
    EXPECT_EQ(result->warned[0].reason, HoleRangeWarning(60, 100).value());
    EXPECT_EQ(result->warned[1].line, 3);
    EXPECT_EQ(result->warned[1].reason, HoleRangeWarning(0.05, 0.5).value());
    EXPECT_EQ(result->warned[2].line, 3);
    EXPECT_EQ(result->warned[2].reason, GeometryWarning(0.05, 0.5).value());
    EXPECT_EQ(result->warned[3].line, 4);
    EXPECT_EQ(result->warned[3].reason.rfind("Сверло для отверстия Ø2,5 × 15 мм не может быть таким, как на "
                                             "чертеже: R р8 = 1,38 больше ступени 1,121",
                                             0),
              0u)
        << result->warned[3].reason;
    EXPECT_TRUE(result->refused.empty());
  }
}

TEST_F(DesignBatchTest, ACatalogueThatFailsStopsTheBatchAndACancelKeepsWhatIsDone) {
  const HoleTable table = ParseHoleTable("2,5;14\n3;20\n10;50\n");
  {
    const auto cOpened = OpenCatalogue(path());
    Catalogue& c = *cOpened;
    const DesignBatchResult r = DesignBatch(c, table, [](std::size_t done, std::size_t) { return done < 2; });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.designed.size(), 2u);
    EXPECT_EQ(r.notTried, 1u);
  }
  CatalogueOptions quick;
  quick.busyTimeoutMs = 200;
  const auto cOpened = OpenCatalogue(path(), quick);
  Catalogue& c = *cOpened;
  {
    // Another writer holds the file past the wait: the first row is refused
    // with the catalogue's message, and the others are not tried.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-writer");
    other.setDatabaseName(path());
    ASSERT_TRUE(other.open());
    QSqlQuery q(other);
    ASSERT_TRUE(q.exec("BEGIN IMMEDIATE")) << q.lastError().text().toStdString();
    const DesignBatchResult r = DesignBatch(c, table);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.notTried, 2u);
    EXPECT_TRUE(r.designed.empty());
    ASSERT_EQ(r.refused.size(), 1u);
    EXPECT_EQ(r.refused[0].line, 1);
    EXPECT_NE(r.refused[0].reason.find("занят другим пользователем"), std::string::npos) << r.refused[0].reason;
    q.exec("ROLLBACK");
    q = QSqlQuery();
    other.close();
  }
  QSqlDatabase::removeDatabase("other-writer");
  EXPECT_EQ(c.drillList().size(), 2u);
}

}  // namespace
}  // namespace virdal
