// The catalogue on PostgreSQL: a design at 0, 100 000 and 1 000 000 drills;
// the drill list at 100 000 (read whole) and at 1 000 000 (a window at a
// time, and virdal-cli list beside psql printing the same rows, each as a
// whole process); eight designers on one database. VIRDAL_BENCH_PG names a server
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
#include <map>

#include "bench/BenchStoreCommon.h"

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
    QSqlQuery(db).exec("SET client_min_messages TO warning");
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

// The address of database `name` filled with `n` drills, made once a run.
QString Filled(const QString& name, int n) {
  static std::map<QString, QString> made;
  if (const auto it = made.find(name); it != made.end()) return it->second;
  const QString where = Fresh(name);
  const auto c = virdal::OpenCatalogue(where);
  benchstore::Fill(*c, n);
  QSqlQuery(c->database()).exec("VACUUM ANALYZE");
  // The fill's pages written out now rather than by a checkpoint during the
  // measurements (a superuser's right: elsewhere the server's own time).
  QSqlQuery(c->database()).exec("CHECKPOINT");
  return made[name] = where;
}

void BM_PostgresDesign(benchmark::State& state) {
  const int n = int(state.range(0));
  const auto c = virdal::OpenCatalogue(Filled(QString("virdal_bench_design_%1").arg(n), n));
  benchstore::Design(state, *c);
}
BENCHMARK(BM_PostgresDesign)->Arg(0)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PostgresCountSizes(benchmark::State& state) {
  const int n = int(state.range(0));
  const auto c = virdal::OpenCatalogue(Filled(QString("virdal_bench_design_%1").arg(n), n));
  benchstore::CountSizes(state, *c);
}
BENCHMARK(BM_PostgresCountSizes)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PostgresDrillListAt100k(benchmark::State& state) {
  static const auto c = virdal::OpenCatalogue(Filled("virdal_bench_list", 100000));
  benchstore::List(state, *c);
}
BENCHMARK(BM_PostgresDrillListAt100k)->Unit(benchmark::kMillisecond)->UseRealTime();

QString Million() { return Filled("virdal_bench_list_1m", 1000000); }

void BM_PostgresDrillListWindowsAt1M(benchmark::State& state) {
  static const auto c = virdal::OpenCatalogue(Million());
  benchstore::ListWindows(state, *c);
}
BENCHMARK(BM_PostgresDrillListWindowsAt1M)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// PostgreSQL's own psql program (Debian's /usr/bin/psql is a wrapper script
// that chooses among installed versions: its start-up is not psql's).
std::string Psql() {
  namespace fs = std::filesystem;
  std::error_code e;
  for (const fs::directory_entry& d : fs::directory_iterator("/usr/lib/postgresql", e))
    if (fs::exists(d.path() / "bin/psql")) return (d.path() / "bin/psql").string();
  return "/usr/bin/psql";
}

// virdal-cli list and psql printing the same rows (fetched 10 000 at a time,
// so that it too holds only some of them), each a whole process.
void BM_PostgresListProcessAt1M(benchmark::State& state) {
  const QString where = Million();
  if (state.range(0) == 0) {
    state.SetLabel("virdal-cli list");
    benchstore::Process(state, {VIRDAL_CLI, "--db", where.toStdString(), "list"});
  } else {
    state.SetLabel("psql, the same rows");
    const QUrl u(where);
    benchstore::Process(state, {Psql(), "-X", "-q", "-A", "-t", "-F", "\t", "-v", "FETCH_COUNT=10000",
                                "-h", u.host().toStdString(), "-p", std::to_string(u.port(5432)), "-U",
                                u.userName().toStdString(), "-d", u.path().mid(1).toStdString(), "-c",
                                "SELECT id, \"обозначение_детали\" || '  ' || \"наименование_детали\" "
                                "FROM \"Детали\" ORDER BY \"ключ\""});
  }
}
BENCHMARK(BM_PostgresListProcessAt1M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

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
