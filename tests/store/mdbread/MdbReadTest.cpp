// Reading the legacy catalogue fixture, and refusing files that are not one.

#include "MdbFixture.h"
#include "MdbImport.h"

#include <gtest/gtest.h>
#include <mdbtools.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/types.h>

#include <bit>
#include <cstdint>
#include <stdexcept>
#include <vector>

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

// The fixture with `bytes` written at `offset` of page `page`.
QByteArray Patched(int page, int offset, const std::vector<unsigned char>& bytes) {
  QByteArray b = FixtureBytes();
  for (size_t i = 0; i < bytes.size(); ++i) b[page * 4096 + offset + static_cast<qsizetype>(i)] = static_cast<char>(bytes[i]);
  return b;
}

QByteArray Damaged(const char* name) {
  QFile f(QStringLiteral(VIRDAL_FIXTURES "/damaged/") + name);
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(std::string("fixture missing: ") + name);
  return f.readAll();
}

// Where the fixture keeps its rows (tests/data/README.md): Размеры on page
// 30, the row of id 1 at 3976 (its р1 at 3982), the row of id 3 at 3736;
// Детали on page 32, the row of ключ 1 at 3988 (its texts from 4006 on).
constexpr int kSizesPage = 30, kSizesRow1 = 3976, kSizesRow2 = 3736;
constexpr int kPartsPage = 32, kPartsRow1 = 3988;

// Row 1 of Детали with a name of 51 letters (compressed unicode) and a
// designation of 19: the same 74 bytes of texts, the other three empty.
QByteArray LongName() {
  std::vector<unsigned char> texts = {0xff, 0xfe};
  texts.insert(texts.end(), 51, 'A');
  texts.insert(texts.end(), {0xff, 0xfe});
  texts.insert(texts.end(), 19, 'B');
  QByteArray b = Patched(kPartsPage, kPartsRow1 + 18, texts);
  // The offsets, last first: material, code, mass at 92; designation at 71.
  const unsigned char offsets[] = {92, 0, 92, 0, 92, 0, 71, 0};
  for (int i = 0; i < 8; ++i) b[kPartsPage * 4096 + kPartsRow1 + 94 + i] = static_cast<char>(offsets[i]);
  return b;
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

      // Damage that crashed the reader or made it import other data than the
      // file's. The usage map of Размеры leads into a map that is not there:
      // the reader died of SIGSEGV inside libmdb.
      {"usage map to nowhere", [] { return Damaged("usedpages-crash.mdb"); }, {"повреждён и не читается"}},
      // A row count of 0xFFFFFFFF: std::bad_alloc.
      {"row count 0xFFFFFFFF", [] { return Damaged("numrows-huge.mdb"); }, {"«Размеры»", "4294967295"}},
      // No variable columns in the definition of Детали: every text NULL.
      {"no variable columns", [] { return Damaged("varcols0.mdb"); }, {"«Детали»", "переменной длины: 5"}},
      // р8 one byte early: it and р7 read as numbers like −7,27e253.
      {"columns overlap", [] { return Patched(24, 296, {0x3b}); }, {"«Размеры»", "«р7» и «р8»"}},
      // р6 on the bytes of id: sizes of 4,9e−324.
      {"column on another's bytes", [] { return Patched(24, 246, {0x00}); }, {"«id» и «р6»"}},
      // The name's entry in the offset table past the rows' entries: NULL names.
      {"variable entry out of the rows", [] { return Patched(27, 133, {0x80}); },
       {"Строка 1 ", "«Детали»", "«наименование_детали»"}},
      // №_чертежа's mask bit past the rows' columns: NULL drawing numbers.
      {"mask bit out of the rows", [] { return Patched(27, 255, {0x47}); }, {"Строка 1 ", "«№_чертежа»"}},
      // Row 1 says it has one variable column: four texts NULL.
      {"row with too few variable columns", [] { return Patched(kPartsPage, 4092, {0x01}); },
       {"Строка 1 ", "«Детали»"}},
      // Row 2's variable data ends 4 bytes early: "Сталь 9" and raw bytes.
      {"end of the variable data moved", [] { return Patched(kPartsPage, 3972, {0x58}); }, {"Строка 2 "}},
      // Row 2 says it has no columns: a row of NULLs.
      {"row of no columns", [] { return Patched(kPartsPage, 3880, {0x00}); }, {"Строка 2 "}},
      // Row 5 starts 16 bytes late: a made-up row, ключ 70386721.
      {"row start moved", [] { return Patched(kPartsPage, 22, {0x12}); }, {"Строка 5 "}},

      // Values a catalogue cannot hold as they are: refused, naming the row
      // and the column.
      {"NaN", [] { return Patched(kSizesPage, kSizesRow1 + 6, {0, 0, 0, 0, 0, 0, 0xf8, 0x7f}); },
       {"Строка 1 ", "«Размеры»", "«р1»", "NaN"}},
      {"infinity", [] { return Patched(kSizesPage, kSizesRow1 + 14, {0, 0, 0, 0, 0, 0, 0xf0, 0x7f}); },
       {"«р2»", "бесконечность"}},
      {"denormal", [] { return Patched(kSizesPage, kSizesRow1 + 22, {1, 0, 0, 0, 0, 0, 0, 0}); },
       {"«р3»", "денормализованное"}},
      {"minus zero", [] { return Patched(kSizesPage, kSizesRow1 + 30, {0, 0, 0, 0, 0, 0, 0, 0x80}); },
       {"«р4»", "минус ноль"}},
      {"id twice", [] { return Patched(kSizesPage, kSizesRow2 + 2, {1}); },
       {"Строка 2 ", "«id»", "уже есть в строке 1"}},
      {"ключ twice", [] { return Patched(kPartsPage, 3880 + 2, {1}); }, {"Строка 2 ", "«ключ»", "строке 1"}},
      {"carriage return", [] { return Patched(kPartsPage, kPartsRow1 + 30, {0x0d, 0}); },
       {"Строка 1 ", "«Детали»", "«обозначение_детали»", "U+000D"}},
      {"escape", [] { return Patched(kPartsPage, kPartsRow1 + 18, {0x1b, 0}); },
       {"«наименование_детали»", "U+001B"}},
      {"half a surrogate pair", [] { return Patched(kPartsPage, kPartsRow1 + 18, {0x00, 0xd8}); },
       {"«наименование_детали»", "U+D800"}},
      {"text past 50 characters", LongName, {"«наименование_детали»", "длиннее 50 символов (51)"}},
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

namespace {

// A sparse copy of the fixture grown past what a Jet 4 file can be: refused
// by its size, before a byte is read (a read would take 3 GB of memory).
TEST(MdbRead, FilePastTwoGigabytesRefusedBeforeReading) {
  QTemporaryDir dir;
  const QString path = WriteFile(dir, "большой.mdb", FixtureBytes());
  ASSERT_TRUE(QFile::resize(path, qint64{3} << 30));
  try {
    ReadMdbCatalogue(path);
    ADD_FAILURE() << "a 3 GB file was read";
  } catch (const MdbImportError& e) {
    const QString message = QString::fromUtf8(e.what());
    EXPECT_TRUE(message.contains(path)) << e.what();
    EXPECT_TRUE(message.contains("больше 2 ГБ (3221225472 байт)")) << e.what();
  }
}

// The state letter of process `pid` in /proc, or 0 when it is gone.
char ProcessState(pid_t pid) {
  QFile stat(QString("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QByteArray s = stat.readAll();
  const qsizetype at = s.lastIndexOf(')');
  return at >= 0 && at + 2 < s.size() ? s[at + 2] : 0;
}

// The import killed while its reader runs: the reader ends too. virdal-cli
// is copied into a folder where a stand-in reader waits (as one stuck in a
// hostile file would), writing its pid first.
TEST(MdbRead, ReaderEndsWithTheProgramThatStartedIt) {
  QTemporaryDir dir;
  const QString cli = dir.filePath("virdal-cli");
  ASSERT_TRUE(QFile::copy(VIRDAL_CLI, cli));
  const QString pidFile = dir.filePath("reader.pid");
  const QString reader = WriteFile(dir, "virdal-mdb-read",
                                   ("#!/bin/sh\necho $$ > '" + pidFile + "'\nexec sleep 60\n").toUtf8());
  ASSERT_TRUE(QFile::setPermissions(reader, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  ASSERT_TRUE(QFile::setPermissions(cli, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  QProcess import;
  import.start(cli, {"--db", dir.filePath("cat.db"), "import-mdb", FixturePath()});
  ASSERT_TRUE(import.waitForStarted());
  QElapsedTimer clock;
  clock.start();
  pid_t pid = 0;
  while (pid == 0 && clock.elapsed() < 20000) {
    QFile f(pidFile);
    if (f.open(QIODevice::ReadOnly)) pid = f.readAll().trimmed().toInt();
    if (pid == 0) QThread::msleep(20);
  }
  ASSERT_NE(pid, 0) << "the reader did not start";
  ASSERT_NE(ProcessState(pid), 0);
  ::kill(static_cast<pid_t>(import.processId()), SIGKILL);
  import.waitForFinished();
  clock.restart();
  while (ProcessState(pid) != 0 && ProcessState(pid) != 'Z' && clock.elapsed() < 5000) QThread::msleep(20);
  const char state = ProcessState(pid);
  EXPECT_TRUE(state == 0 || state == 'Z') << "the reader still runs, state " << state;
  if (state != 0 && state != 'Z') ::kill(pid, SIGKILL);
}

}  // namespace
