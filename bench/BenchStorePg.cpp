// The catalogue on PostgreSQL: a design and the drill list at 100 000 drills,
// and eight designers on one database. VIRDAL_BENCH_PG names a server
// (postgresql://USER@HOST:PORT/DBNAME, password in PGPASSWORD or the password
// file) on which the bench may create and drop databases of its own; without
// it the bench starts a private server on 127.0.0.1 for its run.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <filesystem>

#include "BenchStoreCommon.h"

namespace {

QString server;  // address of the server's administration database

QString Line(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return QString::fromUtf8(f.readLine()).trimmed();
}

// A new, empty database `name` on the server; returns its address.
QString Fresh(const QString& name) {
  const QUrl u(server);
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "bench-admin");
    db.setHostName(u.host());
    db.setPort(u.port(5432));
    db.setUserName(u.userName());
    db.setDatabaseName(u.path().mid(1));
    if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
    QSqlQuery(db).exec("DROP DATABASE IF EXISTS " + name);
    QSqlQuery q(db);
    if (!q.exec("CREATE DATABASE " + name))
      throw std::runtime_error(q.lastError().text().toStdString());
    db.close();
  }
  QSqlDatabase::removeDatabase("bench-admin");
  QUrl d(u);
  d.setPath("/" + name);
  return d.toString();
}

QString Filled(const QString& name, int n) {
  const QString where = Fresh(name);
  const auto c = virdal::OpenCatalogue(where);
  benchstore::Fill(*c, n);
  QSqlQuery(c->database()).exec("VACUUM ANALYZE");
  return where;
}

void BM_PostgresDesignAt100k(benchmark::State& state) {
  static const auto c = virdal::OpenCatalogue(Filled("virdal_bench_design", 100000));
  benchstore::Design(state, *c);
}
BENCHMARK(BM_PostgresDesignAt100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PostgresDrillListAt100k(benchmark::State& state) {
  static const auto c = virdal::OpenCatalogue(Filled("virdal_bench_list", 100000));
  benchstore::List(state, *c);
}
BENCHMARK(BM_PostgresDrillListAt100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PostgresEightDesigners(benchmark::State& state) {
  static const QString where = Filled("virdal_bench_eight", 0);
  benchstore::EightDesigners(state, where, 50);
}
BENCHMARK(BM_PostgresEightDesigners)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  server = qEnvironmentVariable("VIRDAL_BENCH_PG");
  QTemporaryDir state;
  const QString script = QString::fromStdString(
      (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/store/pg-server.sh")
          .string());
  const bool own = server.isEmpty();
  if (own) {
    if (QProcess::execute("bash", {script, "start", state.path()}) != 0) {
      std::fprintf(stderr, "no PostgreSQL server: set VIRDAL_BENCH_PG or install postgresql\n");
      return 0;
    }
    server = Line(state.filePath("url"));
    qputenv("PGPASSWORD", Line(state.filePath("password")).toUtf8());
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (own) QProcess::execute("bash", {script, "stop", state.path()});
  return 0;
}
