// The catalogue on an SQLite file: a design at 0, 100 000 and 1 000 000
// drills; the drill list at 100 000 (read whole) and at 1 000 000 (a window at
// a time, and virdal-cli list beside the sqlite3 program printing the same
// rows, each as a whole process); virdal-cli design and design --reuse as
// whole processes at 1 and 1 000 000 drills; eight designers on one file. The files go
// to a temporary folder (TMPDIR), which should be on the disk the catalogue
// would live on.

#include <QCoreApplication>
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
