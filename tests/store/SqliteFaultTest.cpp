// Many designers on one SQLite file, and designs killed at random moments.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <map>
#include <memory>
#include <random>

#include "Catalogue.h"
#include "SizeCalculation.h"
#include "StoreTestSupport.h"
#include "WholeDrills.h"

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
