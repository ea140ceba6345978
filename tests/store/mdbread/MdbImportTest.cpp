// The legacy catalogue imported into a real SQLite catalogue, through the
// library and through virdal-cli.

#include "store/Catalogue.h"
#include "tests/support/CliRun.h"
#include "tests/store/mdbread/MdbFixture.h"
#include "store/MdbImport.h"
#include "sizing/SizeCalculation.h"
#include "tests/support/Thrown.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

using namespace virdal;
using namespace virdal::test;

namespace {

// Every row of both tables, NULLs and doubles shown exactly, for comparing a
// catalogue before and after.
QStringList Dump(Catalogue& c) {
  QStringList out;
  for (const char* sql : {"SELECT * FROM \"Размеры\" ORDER BY id", "SELECT * FROM \"Детали\" ORDER BY \"ключ\""}) {
    QSqlQuery q(c.database());
    EXPECT_TRUE(q.exec(QString::fromUtf8(sql)));
    while (q.next()) {
      QStringList cells;
      for (int i = 0; i < q.record().count(); ++i) {
        const QVariant v = q.value(i);
        cells << (v.isNull() ? "NULL"
                  : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                    : "'" + v.toString() + "'");
      }
      out << cells.join('|');
    }
  }
  return out;
}

QVariant Value(Catalogue& c, const QString& sql) {
  QSqlQuery q(c.database());
  EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
  return q.next() ? q.value(0) : QVariant();
}

class MdbImport : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString db = dir.filePath("sverla.db");
};

TEST_F(MdbImport, FreshCatalogueKeepsEveryRowAsStored) {
  {
    const auto c = OpenCatalogue(db);
    const MdbImportCounts n = ImportMdb(*c, FixturePath(), false);
    EXPECT_EQ(n.sizesRows, 3);
    EXPECT_EQ(n.partsRows, 5);
    EXPECT_EQ(n.orphanPartsRows, 2);
  }
  const auto c = OpenCatalogue(db);  // what was committed
  EXPECT_EQ(Dump(*c), (QStringList{
      "'1'|2.5|28|14.74|84|7.5|1.29|1.29|1.29|4|90|20|60|0.54000000000000004|0.54000000000000004",
      "'3'|3|40|21.050000000000001|120|9|1.8500000000000001|1.8500000000000001|1.8500000000000001|4|90|20|60|0.77000000000000002|0.77000000000000002",
      "'4'|2.5|28|14.74|84|15.600000000000001|1.29|1.29|1.29|4|90|20|60|0.54000000000000004|0.54000000000000004",
      "'1'|'1'|'Сверло'|'000.000-01'|'0,120'|'1050-74'|'Сталь 9ХС'|'1'|'1'",
      "'2'|'1'|'Сверло'|'000.000-02'|'0,120'|'1050-74'|'Сталь 9ХС'|'2'|'2'",
      "'3'|'1'|'Сверло'|'000.000-03'|'0,120'|'1050-74'|'Сталь 9ХС'|'3'|'3'",
      "'4'|'1'|'Сверло'|''|NULL|'1050-74'|'Сталь 9ХС'|'4'|'4'",
      "'5'|'1'|'Сверло'|'000.000-05'|'0,120'|'1050-74'|'Сталь 9ХС'|'5'|'999'",
  }));
  const double р5 = Value(*c, "SELECT \"р5\" FROM \"Размеры\" WHERE id = 4").toDouble();
  EXPECT_EQ(std::bit_cast<std::uint64_t>(р5), 0x402f333333333334u);
  EXPECT_EQ(Value(*c, "SELECT count(*) FROM \"Детали\" WHERE \"обозначение_детали\" = ''").toInt(), 1);
  EXPECT_EQ(Value(*c, "SELECT count(*) FROM \"Детали\" WHERE \"масса_детали\" IS NULL").toInt(), 1);

  // The next drill continues above every id a parts row names, so the
  // orphan row 5 (id 999) never comes to name a new drill.
  const DesignedDrill d = c->appendDrill(CalculateSizes(5.2, 14));
  EXPECT_EQ(d.id, 1000);
  EXPECT_EQ(Value(*c, "SELECT max(\"ключ\") FROM \"Детали\"").toInt(), 6);
}

TEST_F(MdbImport, NonEmptyCatalogueRefusedUnlessAppend) {
  const auto c = OpenCatalogue(db);
  ImportMdb(*c, FixturePath(), false);
  const QStringList before = Dump(*c);
  EXPECT_NE(Thrown<MdbImportError>([&] { ImportMdb(*c, FixturePath(), false); }).find("не пуст"), std::string::npos);
  EXPECT_EQ(Dump(*c), before);
}

TEST_F(MdbImport, AppendGivesNewIdsAndParts) {
  const auto c = OpenCatalogue(db);
  const DesignedDrill mine = c->appendDrill(CalculateSizes(5.2, 14));
  ASSERT_EQ(mine.id, 1);
  const QStringList before = Dump(*c);

  // The file's 000.000-01 is in use: it gets the next number free of the
  // catalogue's and of the file's own (4 and 5 are the file's).
  const MdbImportCounts n = ImportMdb(*c, FixturePath(), true, {}, ClashAnswer::Renumber);
  EXPECT_EQ(n.renumberedPartsRows, 1);
  EXPECT_EQ(n.sizesRows, 3);
  EXPECT_EQ(n.partsRows, 5);
  EXPECT_EQ(n.orphanPartsRows, 2);

  const QStringList after = Dump(*c);
  // The drill that was there is untouched; the file's sizes rows 1, 3, 4
  // became 2, 3, 4 and keep their values bit for bit.
  EXPECT_EQ(after.mid(0, 1), before.mid(0, 1));
  EXPECT_EQ(after[1], "'2'|2.5|28|14.74|84|7.5|1.29|1.29|1.29|4|90|20|60|0.54000000000000004|0.54000000000000004");
  EXPECT_TRUE(after[3].startsWith("'4'|2.5|28|14.74|84|15.600000000000001|"));
  // Parts rows in the file's order after the existing one; each names the
  // new id of its sizes row, orphans name none.
  QSqlQuery q(c->database());
  ASSERT_TRUE(q.exec("SELECT \"ключ\", \"№_чертежа\", id, \"обозначение_детали\" FROM \"Детали\" ORDER BY \"ключ\""));
  QStringList parts;
  while (q.next())
    parts << QString("%1 %2 %3 %4").arg(q.value(0).toString(), q.value(1).toString(),
                                       q.value(2).isNull() ? "NULL" : q.value(2).toString(),
                                       q.value(3).toString());
  EXPECT_EQ(parts, (QStringList{"1 1 1 000.000-01", "2 6 2 000.000-06", "3 2 NULL 000.000-02",
                                "4 3 3 000.000-03", "5 4 4 ", "6 5 NULL 000.000-05"}));
  EXPECT_EQ(c->appendDrill(CalculateSizes(3, 40)).id, 5);
}

// A failure in the middle of the writing (here a trigger refusing the third
// parts row) leaves nothing behind, with or without append.
TEST_F(MdbImport, FailureWhileWritingRollsEverythingBack) {
  const auto c = OpenCatalogue(db);
  QSqlQuery q(c->database());
  ASSERT_TRUE(q.exec("CREATE TRIGGER refuse BEFORE INSERT ON \"Детали\" "
                     "WHEN NEW.\"обозначение_детали\" = '000.000-03' BEGIN SELECT RAISE(ABORT, 'нельзя'); END"));
  for (const bool append : {false, true}) {
    SCOPED_TRACE(append);
    const QStringList before = Dump(*c);
    const std::string message =
        Thrown<MdbImportError>([&] { ImportMdb(*c, FixturePath(), append, {}, ClashAnswer::Renumber); });
    EXPECT_NE(message.find("нельзя"), std::string::npos) << message;
    EXPECT_NE(message.find("ключом 3"), std::string::npos) << message;
    EXPECT_EQ(Dump(*c), before);
    if (!append) c->appendDrill(CalculateSizes(5.2, 14));  // the next round appends
  }
  EXPECT_EQ(Value(*c, "SELECT max(id) FROM \"Размеры\"").toInt(), 1);  // counters rolled back too
}

TEST_F(MdbImport, CancelFromProgressWritesNothing) {
  const auto c = OpenCatalogue(db);
  struct Cancelled {};
  EXPECT_THROW(ImportMdb(*c, FixturePath(), false,
                         [](qint64 done, qint64 total) {
                           if (done > total / 2) throw Cancelled{};  // while writing
                         }),
               Cancelled);
  EXPECT_TRUE(c->isEmpty());
}

TEST_F(MdbImport, ProgressRunsOverReadingAndWriting) {
  const auto c = OpenCatalogue(db);
  std::vector<std::pair<qint64, qint64>> seen;
  ImportMdb(*c, FixturePath(), false, [&](qint64 done, qint64 total) { seen.emplace_back(done, total); });
  ASSERT_FALSE(seen.empty());
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].first, seen[i - 1].first);
  EXPECT_EQ(seen.back(), std::make_pair(qint64{16}, qint64{16}));
}

TEST_F(MdbImport, CommandLine) {
  const CliResult first = RunCli({"--db", db, "import-mdb", FixturePath()});
  EXPECT_EQ(first.status, 0) << first.err.toStdString();
  EXPECT_TRUE(first.err.contains("Импортировано строк размеров: 3, строк деталей: 5\n")) << first.err.toStdString();

  const CliResult again = RunCli({"--db", db, "import-mdb", FixturePath()});
  EXPECT_EQ(again.status, 1);
  EXPECT_TRUE(again.err.contains("--append")) << again.err.toStdString();

  // The same file again: its designations are in use, so the append wants
  // an answer, and gets the designations named.
  const CliResult clash = RunCli({"--db", db, "import-mdb", FixturePath(), "--append"});
  EXPECT_EQ(clash.status, 1);
  EXPECT_TRUE(clash.err.contains("уже есть в каталоге") && clash.err.contains("--clash"))
      << clash.err.toStdString();
  EXPECT_EQ(RunCli({"--db", db, "import-mdb", FixturePath(), "--append", "--clash", "never"}).status, 1);
  const CliResult skip = RunCli({"--db", db, "import-mdb", FixturePath(), "--append", "--clash", "skip"});
  EXPECT_EQ(skip.status, 0) << skip.err.toStdString();
  EXPECT_TRUE(skip.err.contains("Пропущено")) << skip.err.toStdString();
  const CliResult append = RunCli({"--db", db, "import-mdb", FixturePath(), "--append", "--clash", "renumber"});
  EXPECT_EQ(append.status, 0) << append.err.toStdString();
  EXPECT_TRUE(append.err.contains("новые номера")) << append.err.toStdString();
  {
    const auto c = OpenCatalogue(db);
    EXPECT_EQ(Value(*c, "SELECT count(*) FROM \"Детали\"").toInt(), 10);
    EXPECT_EQ(Value(*c, "SELECT count(DISTINCT \"обозначение_детали\") FROM \"Детали\"").toInt(), 10);
  }
  {
    const auto c = OpenCatalogue(db);
    EXPECT_EQ(Value(*c, "SELECT count(*) FROM \"Размеры\"").toInt(), 6);
    EXPECT_EQ(Value(*c, "SELECT count(*) FROM \"Детали\" WHERE id IS NULL").toInt(), 2);
  }

  // A refused file: one line naming the reason, and no catalogue made.
  QByteArray spoilt = FixtureBytes();
  ReplaceUcs2(spoilt, "Размеры", "Разметы");
  const QString bad = WriteFile(dir, "bad.mdb", spoilt);
  const QString fresh = dir.filePath("new.db");
  const CliResult refused = RunCli({"--db", fresh, "import-mdb", bad});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.err.endsWith("нет таблицы «Размеры»\n")) << refused.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(fresh));

  EXPECT_NE(RunCli({"--db", fresh, "import-mdb"}).status, 0);
  EXPECT_NE(RunCli({"--db", fresh, "import-mdb", bad, "--force"}).status, 0);
}

}  // namespace
