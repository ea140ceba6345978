// Reading the legacy catalogue fixture, and refusing files that are not one.

#include "MdbFixture.h"
#include "MdbImport.h"

#include <gtest/gtest.h>
#include <mdbtools.h>

#include <bit>
#include <cstdint>

using namespace virdal;
using namespace virdal::test;

namespace {

std::optional<QString> T(const char* s) { return QString::fromUtf8(s); }

TEST(MdbRead, FixtureRowsAsStored) {
  const MdbCatalogueRows rows = ReadMdbCatalogue(FixturePath());
  EXPECT_EQ(rows.ignoredColumns, QStringList{});  // every column has its place

  ASSERT_EQ(rows.sizes.size(), 3u);
  EXPECT_EQ(rows.sizes[0].id, 1);
  EXPECT_EQ(rows.sizes[1].id, 3);  // id 2 was deleted: the gap stays
  EXPECT_EQ(rows.sizes[2].id, 4);
  const std::array<double, 14> row3 = {3, 40, 21.05, 120, 9, 1.85, 1.85, 1.85, 4, 90, 20, 60, 0.77, 0.77};
  for (int i = 0; i < 14; ++i) {
    ASSERT_TRUE(rows.sizes[1].р[i].has_value()) << "р" << i + 1;
    EXPECT_EQ(*rows.sizes[1].р[i], row3[i]) << "р" << i + 1;
  }
  // 3 · 5.2, one unit in the last place above 15.6: the raw bytes, not a
  // text rounded to 15 digits.
  ASSERT_TRUE(rows.sizes[2].р[4].has_value());
  EXPECT_EQ(std::bit_cast<std::uint64_t>(*rows.sizes[2].р[4]), 0x402f333333333334u);
  EXPECT_NE(*rows.sizes[2].р[4], 15.6);

  ASSERT_EQ(rows.parts.size(), 5u);
  const int ids[] = {1, 2, 3, 4, 999};  // 2 and 999 name no sizes row
  for (int k = 0; k < 5; ++k) {
    const MdbPartsRow& p = rows.parts[k];
    SCOPED_TRACE(k + 1);
    EXPECT_EQ(p.ключ, k + 1);
    EXPECT_EQ(p.код_детали, 1);
    EXPECT_EQ(p.номер_чертежа, k + 1);
    EXPECT_EQ(p.id, ids[k]);
    EXPECT_EQ(p.texts[0], T("Сверло"));
    EXPECT_EQ(p.texts[3], T("1050-74"));
    EXPECT_EQ(p.texts[4], T("Сталь 9ХС"));
  }
  EXPECT_EQ(rows.parts[2].texts[1], T("000.000-03"));
  EXPECT_EQ(rows.parts[2].texts[2], T("0,120"));
  // Row 4: an empty designation and a NULL mass stay what they are.
  ASSERT_TRUE(rows.parts[3].texts[1].has_value());
  EXPECT_TRUE(rows.parts[3].texts[1]->isEmpty());
  EXPECT_FALSE(rows.parts[3].texts[2].has_value());
}

TEST(MdbRead, ProgressCountsEveryRow) {
  qint64 lastDone = -1, lastTotal = -1;
  ReadMdbCatalogue(FixturePath(), [&](qint64 done, qint64 total) {
    EXPECT_GE(done, lastDone);
    lastDone = done;
    lastTotal = total;
  });
  EXPECT_EQ(lastDone, 8);
  EXPECT_EQ(lastTotal, 8);
}

// Each spoilt copy is refused with a message that names what is wrong.
struct Spoilt {
  const char* name;
  QByteArray (*make)();
  std::vector<const char*> said;  // parts of the message
};

const std::vector<Spoilt>& SpoiltFiles() {
  static const std::vector<Spoilt> cases = {
      {"text file", [] { return QByteArray("ключ;id\n1;1\n"); }, {"не является базой данных Access (Jet 4)"}},
      {"empty file", [] { return QByteArray(); }, {"не является базой данных Access"}},
      {"cut inside a page", [] { return FixtureBytes().left(100000); }, {"обрезан", "100000"}},
      {"cut after two pages", [] { return FixtureBytes().left(8192); }, {"обрезан"}},
      {"Jet 3 header",
       [] {
         QByteArray b = FixtureBytes();
         b[0x14] = 0;
         return b;
       },
       {"Jet версии 0", "Jet 4"}},
      {"table renamed",
       [] {
         QByteArray b = FixtureBytes();
         EXPECT_GT(ReplaceUcs2(b, "Детали", "Детаци"), 0);
         return b;
       },
       {"нет таблицы «Детали»"}},
      {"column renamed",
       [] {
         QByteArray b = FixtureBytes();
         EXPECT_GT(ReplaceUcs2(b, "масса_детали", "масса_изделя"), 0);
         return b;
       },
       {"нет столбца «масса_детали»", "«Детали»"}},
      {"double column made currency",
       [] {
         QByteArray b = FixtureBytes();
         SetColumnType(b, "Размеры", "р5", MDB_MONEY);
         return b;
       },
       {"«р5»", "«Размеры»", "«Денежный»", "«Двойное с плавающей точкой»"}},
      {"long column made text",
       [] {
         QByteArray b = FixtureBytes();
         SetColumnType(b, "Детали", "№_чертежа", MDB_TEXT);
         return b;
       },
       {"«№_чертежа»", "«Текстовый»", "«Длинное целое»"}},
  };
  return cases;
}

TEST(MdbRead, SpoiltFilesRefusedWithTheReason) {
  QTemporaryDir dir;
  for (const Spoilt& c : SpoiltFiles()) {
    SCOPED_TRACE(c.name);
    const QString path = WriteFile(dir, "spoilt.mdb", c.make());
    try {
      ReadMdbCatalogue(path);
      ADD_FAILURE() << "read without complaint";
    } catch (const MdbImportError& e) {
      const QString message = QString::fromUtf8(e.what());
      EXPECT_TRUE(message.contains(path)) << e.what();
      for (const char* part : c.said) EXPECT_TRUE(message.contains(QString::fromUtf8(part))) << e.what();
    }
  }
}

TEST(MdbRead, MissingFileRefused) {
  QTemporaryDir dir;
  EXPECT_THROW(ReadMdbCatalogue(dir.filePath("нет.mdb")), MdbImportError);
}

// A copy cut at every page boundary: each one is refused, none crashes and
// none passes for a catalogue with fewer rows.
TEST(MdbRead, CutAtEveryPageRefused) {
  const QByteArray all = FixtureBytes();
  QTemporaryDir dir;
  for (qsizetype pages = 0; pages * 4096 < all.size(); ++pages) {
    SCOPED_TRACE(pages);
    const QString path = WriteFile(dir, QString("cut%1.mdb").arg(pages), all.left(pages * 4096));
    EXPECT_THROW(ReadMdbCatalogue(path), MdbImportError);
  }
}

}  // namespace
