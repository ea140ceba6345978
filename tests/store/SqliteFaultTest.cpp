// Many designers on one SQLite file, and designs killed at random moments.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <map>
#include <memory>
#include <random>

#include "store/Catalogue.h"
#include "sizing/SizeCalculation.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/WholeDrills.h"

using namespace virdal;
using namespace storetest;
using namespace virdal::test;

namespace {

// The file is sound, every drill is whole, and each of `reported` (the "id
// р1" lines of the designers) is a stored, whole drill of its own.
void ExpectWholeDrills(QSqlDatabase& db, const std::map<int, double>& reported = {}) {
  EXPECT_EQ(Sql(db, "PRAGMA integrity_check").toString(), "ok");
  const QStringList broken = BrokenDrills(db, reported);
  EXPECT_TRUE(broken.isEmpty()) << broken.join("; ").toStdString();
}

void Collect(const QString& out, std::map<int, double>& reported) {
  for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
    const QStringList f = line.split(' ');
    if (f.size() != 2) continue;  // a line cut by the kill
    const bool fresh = reported.emplace(f[0].toInt(), f[1].toDouble()).second;
    EXPECT_TRUE(fresh) << "id given twice: " << f[0].toStdString();
  }
}

}  // namespace

TEST(SqliteFaults, EightDesignersOnOneFileLoseNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath("общий каталог.db");  // created by whoever comes first
  std::vector<std::unique_ptr<QProcess>> workers;
  for (int k = 1; k <= 8; ++k) {
    workers.push_back(std::make_unique<QProcess>());
    workers.back()->start(STORE_WORKER, {path, "200", QString::number(k)});
  }
  std::map<int, double> reported;
  for (auto& w : workers) {
    ASSERT_TRUE(w->waitForFinished(120000));
    const QString err = QString::fromUtf8(w->readAllStandardError());
    EXPECT_EQ(w->exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains("locked")) << err.toStdString();
    Collect(QString::fromUtf8(w->readAllStandardOutput()), reported);
  }
  EXPECT_EQ(reported.size(), 1600u);
  WithSqlite(path, [&](QSqlDatabase& db) {
    EXPECT_EQ(Sql(db, "SELECT count(*) FROM \"Размеры\"").toInt(), 1600);
    ExpectWholeDrills(db, reported);
  });
}

// Eight programs finding one new catalogue at once, some designing many
// drills, some designing one, some listing: each succeeds (a first open once
// lost the lock to designers already writing, and a lister stalled taking
// it), the tables are made once, and a lister makes nothing.
TEST(SqliteFaults, EightProgramsOpeningANewCatalogueAtOnceAllSucceed) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    QTemporaryDir dir;
    const QString path = dir.filePath("новый каталог.db");
    std::vector<std::unique_ptr<QProcess>> programs;
    const auto start = [&](const QString& program, const QStringList& args) {
      programs.push_back(std::make_unique<QProcess>());
      programs.back()->start(program, args);
    };
    for (int k = 1; k <= 3; ++k) start(STORE_WORKER, {path, "100", QString::number(k)});
    for (int k = 0; k < 3; ++k) start(VIRDAL_CLI, {"--db", path, "list"});
    for (int k = 0; k < 2; ++k)
      start(VIRDAL_CLI, {"--db", path, "design", "--diameter", QString::number(5 + k), "--depth", "14"});
    std::map<int, double> reported;
    for (std::size_t i = 0; i < programs.size(); ++i) {
      QProcess& p = *programs[i];
      ASSERT_TRUE(p.waitForFinished(120000));
      const QString err = QString::fromUtf8(p.readAllStandardError());
      EXPECT_EQ(p.exitCode(), 0) << i << ": " << err.toStdString();
      const QString out = QString::fromUtf8(p.readAllStandardOutput());
      if (i < 3) Collect(out, reported);
      if (i >= 3 && i < 6) EXPECT_FALSE(err.contains("Создан")) << err.toStdString();
    }
    EXPECT_EQ(reported.size(), 300u);
    WithSqlite(path, [&](QSqlDatabase& db) {
      EXPECT_EQ(Sql(db, "SELECT count(*) FROM \"Размеры\"").toInt(), 302);
      EXPECT_EQ(Sql(db, "SELECT count(DISTINCT \"обозначение_детали\") FROM \"Детали\"").toInt(), 302);
      ExpectWholeDrills(db, reported);
    });
  }
}

// A reader of a catalogue that does not exist makes no file; of a blank one,
// writes nothing into it.
TEST(SqliteFaults, AReaderMakesNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath("sverla.db");
  const CliResult list = RunCli({"--db", path, "list"});
  EXPECT_EQ(list.status, 0) << list.err.toStdString();
  EXPECT_TRUE(list.out.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_NE(RunCli({"--db", path, "show", "--id", "1"}).status, 0);
  EXPECT_FALSE(QFileInfo::exists(path));
  { QFile blank(path); ASSERT_TRUE(blank.open(QIODevice::WriteOnly)); }
  EXPECT_EQ(RunCli({"--db", path, "list"}).status, 0);
  EXPECT_EQ(QFileInfo(path).size(), 0);
  // A design then makes the catalogue as usual.
  EXPECT_EQ(RunCli({"--db", path, "design", "--diameter", "2,5", "--depth", "14"}).status, 0);
  EXPECT_EQ(RunCli({"--db", path, "list"}).out.count('\n'), 1);
}

TEST(SqliteFaults, KilledDesignsLeaveNoHalfDrill) {
  QTemporaryDir dir;
  const QString path = dir.filePath("sverla.db");
  { const auto c = OpenCatalogue(path); }
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::map<int, double> reported;
  QElapsedTimer clock;
  clock.start();
  // The command line killed at any moment of its run, then a designer killed
  // in the middle of a stream of designs; bounded in count and in time.
  for (int i = 0; i < 300 && clock.elapsed() < 60000; ++i) {
    QProcess p;
    const bool stream = i % 3 == 2;
    if (stream)
      p.start(STORE_WORKER, {path, "100000", QString::number(100 + i)});
    else
      p.start(VIRDAL_CLI,
              {"--db", path, "design", "--diameter", QString::number(100 + i), "--depth", "10"});
    ASSERT_TRUE(p.waitForStarted());
    QThread::usleep(std::uniform_int_distribution<int>(0, stream ? 60000 : 30000)(random));
    p.kill();
    p.waitForFinished();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (stream) {
      Collect(out, reported);
    } else if (out.startsWith("id=")) {
      reported.emplace(out.section('\n', 0, 0).mid(3).toInt(), 100 + i);
    }
  }
  WithSqlite(path, [&](QSqlDatabase& db) {
    ExpectWholeDrills(db, reported);
  });
  // And the catalogue goes on working.
  const auto c = OpenCatalogue(path);
  EXPECT_NO_THROW(c->appendDrill(CalculateSizes(2.5, 14)));
}
