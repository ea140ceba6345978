// The catalogue on an SQLite file: a design at 0, 100 000 and 1 000 000
// drills; the drill list at 100 000 (read whole) and at 1 000 000 (a window at
// a time, and virdal-cli list beside the sqlite3 program printing the same
// rows, each as a whole process); eight designers on one file. The files go
// to a temporary folder (TMPDIR), which should be on the disk the catalogue
// would live on.

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchStoreCommon.h"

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
