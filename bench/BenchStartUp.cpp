// virdal-cli as whole processes, from the start to the exit, as a shell or a
// script runs it. The goals: help and list on an empty catalogue under 10 ms,
// the reference drill's drawing to a PNG at 150 dpi under 100 ms. Beside them,
// measured in the same run: a process that does nothing (/bin/true), the
// sqlite3 program reading the same empty catalogue, and the same drawing to
// DXF and to PDF.

#include <benchmark/benchmark.h>

#include "bench/BenchProcess.h"
#include "store/Catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

QTemporaryDir* folder = nullptr;

int Run(const std::vector<std::string>& args) { return bench::RunToNull(args); }

std::string In(const char* name) { return QDir(folder->path()).filePath(name).toStdString(); }

void Process(benchmark::State& state, const std::vector<std::string>& args) {
  if (Run(args) != 0) {
    state.SkipWithError("the command failed");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(Run(args));
}

void Register(const char* name, std::vector<std::string> args) {
  benchmark::RegisterBenchmark(name, [args](benchmark::State& s) { Process(s, args); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(1.0);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  folder = &dir;
  const std::string cli = VIRDAL_CLI;
  // An empty catalogue, and one with the reference drill (2,5 × 14 mm).
  // (A lister makes no catalogue: the empty one is made as a writer makes it.)
  try {
    virdal::OpenCatalogue(QString::fromStdString(In("empty.db")));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  if (Run({cli, "--db", In("empty.db"), "list"}) != 0 ||
      Run({cli, "--db", In("drill.db"), "design", "--diameter", "2,5", "--depth", "14"}) != 0) {
    std::fprintf(stderr, "virdal-cli did not run: %s\n", cli.c_str());
    return 1;
  }
  Register("BM_True", {"/bin/true"});
  Register("BM_Help", {cli, "help"});
  Register("BM_ListEmptyCatalogue", {cli, "--db", In("empty.db"), "list"});
  Register("BM_Sqlite3EmptyCatalogue", {"/usr/bin/sqlite3", In("empty.db"), "select * from \"Запрос1\";"});
  Register("BM_DrawDxf", {cli, "--db", In("drill.db"), "draw", "--id", "1", "-o", In("drill.dxf")});
  Register("BM_DrawPdf", {cli, "--db", In("drill.db"), "draw", "--id", "1", "-o", In("drill.pdf")});
  Register("BM_DrawPng150Dpi", {cli, "--db", In("drill.db"), "draw", "--id", "1", "-o", In("drill.png")});
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
