// The catalogue on an SQLite file: a design and the drill list at 100 000
// drills, and eight designers on one file. The files go to a temporary
// folder (TMPDIR), which should be on the disk the catalogue would live on.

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

void BM_SqliteDesignAt100k(benchmark::State& state) {
  static const auto c = virdal::OpenCatalogue(Filled("design.db", 100000));
  benchstore::Design(state, *c);
}
BENCHMARK(BM_SqliteDesignAt100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SqliteDrillListAt100k(benchmark::State& state) {
  static const auto c = virdal::OpenCatalogue(Filled("list.db", 100000));
  benchstore::List(state, *c);
}
BENCHMARK(BM_SqliteDrillListAt100k)->Unit(benchmark::kMillisecond)->UseRealTime();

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
