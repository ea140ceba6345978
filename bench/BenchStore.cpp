// The catalogue on an SQLite file: a design at 0, 100 000 and 1 000 000
// drills; the drill list at 100 000 (read whole) and at 1 000 000 (a window at
// a time, and virdal-cli list beside the sqlite3 program printing the same
// rows, each as a whole process); virdal-cli design and design --reuse as
// whole processes at 1 and 1 000 000 drills; design --from a table beside
// sqlite3 running the same transactions; eight designers on one file. The files go
// to a temporary folder (TMPDIR), which should be on the disk the catalogue
// would live on.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "bench/BenchStoreCommon.h"

namespace {

QTemporaryDir* folder = nullptr;

QString Filled(const QString& name, int n) {
  const QString path = folder->filePath(name);
  const auto c = virdal::OpenCatalogue(path);
  if (c->isEmpty()) benchstore::Fill(*c, n);
  return path;
}

void BM_SqliteDesign(benchmark::State& state) {
  const int n = int(state.range(0));
  const auto c = virdal::OpenCatalogue(Filled(QString("design-%1.db").arg(n), n));
  benchstore::Design(state, *c);
}
BENCHMARK(BM_SqliteDesign)->Arg(0)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SqliteCountSizes(benchmark::State& state) {
  const int n = int(state.range(0));
  const auto c = virdal::OpenCatalogue(Filled(QString("design-%1.db").arg(n), n));
  benchstore::CountSizes(state, *c);
}
BENCHMARK(BM_SqliteCountSizes)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SqliteDrillListAt100k(benchmark::State& state) {
  static const auto c = virdal::OpenCatalogue(Filled("list-100k.db", 100000));
  benchstore::List(state, *c);
}
BENCHMARK(BM_SqliteDrillListAt100k)->Unit(benchmark::kMillisecond)->UseRealTime();

const QString& Million() {
  static const QString path = Filled("list-1m.db", 1000000);
  return path;
}

void BM_SqliteDrillListWindowsAt1M(benchmark::State& state) {
  static const auto c = virdal::OpenCatalogue(Million());
  benchstore::ListWindows(state, *c);
}
BENCHMARK(BM_SqliteDrillListWindowsAt1M)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// virdal-cli list and the sqlite3 program printing the same rows (id, a tab,
// designation, two blanks, name, in ключ order), each a whole process.
void BM_SqliteListProcessAt1M(benchmark::State& state) {
  const std::string db = Million().toStdString();
  if (state.range(0) == 0) {
    state.SetLabel("virdal-cli list");
    benchstore::Process(state, {VIRDAL_CLI, "--db", db, "list"});
  } else {
    state.SetLabel("sqlite3, the same rows");
    benchstore::Process(state, {"/usr/bin/sqlite3", "-batch", "-separator", "\t", db,
                                "SELECT id, \"обозначение_детали\" || '  ' || \"наименование_детали\" "
                                "FROM \"Детали\" ORDER BY \"ключ\""});
  }
}
BENCHMARK(BM_SqliteListProcessAt1M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// CPU time (user and system) of a whole virdal-cli process, and its wall time.
double CpuSeconds(const std::vector<std::string>& args, double& wall) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("virdal-cli did not start");
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("virdal-cli failed");
  wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// `virdal-cli design` as a whole process into a catalogue of 1 or 1 000 000
// drills (argument 0), and `design --reuse` finding a stored drill there
// (argument 1): the goals are a design at 1 000 000 within 1,25 × and a
// reuse within 2 × the CPU of a design at one drill. The time is the CPU's
// (warm cache); the wall time is a counter.
void BM_SqliteDesignProcess(benchmark::State& state) {
  const int n = int(state.range(0));
  const bool reuse = state.range(1) == 1;
  static std::map<int, QString> paths;
  if (!paths.count(n)) {
    paths[n] = Filled(QString("process-%1.db").arg(n), n);
    double wall = 0;
    CpuSeconds({VIRDAL_CLI, "--db", paths[n].toStdString(), "design", "--diameter", "2,5", "--depth", "14"}, wall);
  }
  std::vector<std::string> args = {VIRDAL_CLI, "--db", paths[n].toStdString(), "design", "--diameter", "2,5",
                                   "--depth", "14"};
  if (reuse) args.push_back("--reuse");
  state.SetLabel(reuse ? "design --reuse (found)" : "design");
  double walls = 0;
  for (auto _ : state) {
    double wall = 0;
    state.SetIterationTime(CpuSeconds(args, wall));
    walls += wall;
  }
  state.counters["wall_ms"] = benchmark::Counter(1000 * walls, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SqliteDesignProcess)
    ->Args({1, 0})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

// `design --from` a table of 2 000 holes into an empty catalogue, as a whole
// process (argument 0), beside the sqlite3 program running the same 2 000
// transactions — both rows of a drill, committed one drill at a time — on the
// same catalogue at the same synchronous level, FULL in write-ahead-log mode
// (argument 1). The goal: within 1,5 ×. Wall time, a fresh copy of the empty
// catalogue each run.
void BM_SqliteDesignFromProcess(benchmark::State& state) {
  constexpr int kRows = 2000;
  static const QString empty = [] {
    const QString path = folder->filePath("from-empty.db");
    virdal::OpenCatalogue(path);  // the tables made, no drill
    return path;
  }();
  static QString csv, sql;
  if (csv.isEmpty()) {
    csv = folder->filePath("from.csv");
    sql = folder->filePath("from.sql");
    QFile table(csv), script(sql);
    if (!table.open(QIODevice::WriteOnly) || !script.open(QIODevice::WriteOnly)) {
      state.SkipWithError("cannot write the table");
      return;
    }
    table.write("диаметр;глубина\n");
    script.write("PRAGMA synchronous=FULL;\nPRAGMA busy_timeout=10000;\n");
    for (int i = 0; i < kRows; ++i) {
      const double d = 1 + i * 0.01, h = 3 * d;
      table.write(QString("%1;%2\n").arg(d, 0, 'f', 2).arg(h, 0, 'f', 2).toUtf8());
      const virdal::Sizes z = virdal::CalculateSizes(d, h);
      QStringList values;
      for (int n = 1; n <= 14; ++n) values << QString::number(z.at(n), 'g', 17);
      script.write(("BEGIN IMMEDIATE;\nINSERT INTO \"Размеры\" (\"р1\", \"р2\", \"р3\", \"р4\", \"р5\", \"р6\", "
                    "\"р7\", \"р8\", \"р9\", \"р10\", \"р11\", \"р12\", \"р13\", \"р14\") VALUES (" +
                    values.join(", ") +
                    ");\nINSERT INTO \"Детали\" (\"код_детали\", \"наименование_детали\", \"обозначение_детали\", "
                    "\"масса_детали\", \"код_материала\", \"наименование_и_марка_материала\", \"№_чертежа\", id) "
                    "VALUES (1, 'Сверло', '000.000-0" +
                    QString::number(i + 1) + "', '0,120', '1050-74', 'Сталь 9ХС', " + QString::number(i + 1) +
                    ", last_insert_rowid());\nCOMMIT;\n")
                       .toUtf8());
    }
  }
  const bool peer = state.range(0) == 1;
  state.SetLabel(peer ? "sqlite3, the same transactions" : "virdal-cli design --from");
  const QString db = folder->filePath("from.db");
  for (auto _ : state) {
    for (const char* log : {"", "-wal", "-shm"}) QFile::remove(db + log);
    if (!QFile::copy(empty, db)) {
      state.SkipWithError("cannot copy the catalogue");
      return;
    }
    const std::vector<std::string> args =
        peer ? std::vector<std::string>{"/usr/bin/sqlite3", db.toStdString(), ".read " + sql.toStdString()}
             : std::vector<std::string>{VIRDAL_CLI, "--db", db.toStdString(), "design", "--from", csv.toStdString()};
    const auto start = std::chrono::steady_clock::now();
    if (bench::RunToNull(args) != 0) {
      state.SkipWithError("the run failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SqliteDesignFromProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_SqliteEightDesigners(benchmark::State& state) {
  static const QString path = Filled("eight.db", 0);
  benchstore::EightDesigners(state, path, 50);
}
BENCHMARK(BM_SqliteEightDesigners)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  folder = &dir;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
