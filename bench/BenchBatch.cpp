// Drawings of 1 000 drills in one run: to DXF files in a folder and to one
// PDF album, beside the in-process cost of one drill drawn alone (read from
// the catalogue, script, engine on a template read for it, file). The goal:
// per drill within 1,5 times that cost divided by the cores used.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/BenchStoreCommon.h"
#include "app/DrawBatch.h"
#include "app/DrawDrill.h"
#include "cad/Dxf.h"
#include "acad/EngineLink.h"
#include "cad/render/RenderFiles.h"

using namespace virdal;

namespace {

constexpr int kDrills = 1000;

struct Fixture {
  QTemporaryDir dir;
  std::unique_ptr<Catalogue> catalogue;
  Fixture() {
    catalogue = OpenCatalogue(dir.filePath("sverla.db"));
    benchstore::Fill(*catalogue, kDrills);
  }
};
Fixture& Drills() {
  static Fixture f;
  return f;
}

// One drill the way `draw --id N -o FILE` draws it once the program runs.
void OneDrill(bool pdf, const QString& out) {
  EngineLink link;
  DrawDrill(*Drills().catalogue, kDrills / 2, link);
  if (pdf)
    render::WritePdf(*link.document(), out);
  else
    cad::WriteDxf(*link.document(), out.toStdString());
}

// The median of a few runs of one drill, in seconds.
double OneDrillSeconds(bool pdf) {
  const QString out = Drills().dir.filePath(pdf ? "one.pdf" : "one.dxf");
  std::vector<double> runs;
  for (int i = 0; i < 31; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    OneDrill(pdf, out);
    runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
  return runs[runs.size() / 2];
}

void BM_OneDrillToDxf(benchmark::State& state) {
  const QString out = Drills().dir.filePath("one.dxf");
  for (auto _ : state) OneDrill(false, out);
}
BENCHMARK(BM_OneDrillToDxf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneDrillToPdf(benchmark::State& state) {
  const QString out = Drills().dir.filePath("one.pdf");
  for (auto _ : state) OneDrill(true, out);
}
BENCHMARK(BM_OneDrillToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: worker threads (0: one per core).
void Batch(benchmark::State& state, bool album) {
  Fixture& f = Drills();
  const double one = OneDrillSeconds(album);
  DrawBatchOptions options;
  options.threads = static_cast<unsigned>(state.range(0));
  unsigned threads = 0;
  int run = 0;
  for (auto _ : state) {
    // A new folder or album each time, as a designer's export makes.
    const QString out = f.dir.filePath(QString("run%1").arg(++run) + (album ? ".pdf" : ""));
    const DrawBatchResult r = album ? DrawAlbum(*f.catalogue, {true, {}}, out, options)
                                    : DrawToFolder(*f.catalogue, {true, {}}, out, options);
    if (r.drawn.size() != kDrills || !r.failed.empty()) state.SkipWithError("not every drill was drawn");
    threads = r.threads;
    state.PauseTiming();
    if (album)
      QFile::remove(out);
    else
      QDir(out).removeRecursively();
    state.ResumeTiming();
  }
  state.counters["drills"] = kDrills;
  state.counters["cores"] = threads;
  // Seconds per drill: the iteration's time over the drills.
  state.counters["per_drill"] =
      benchmark::Counter(kDrills, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["one_drill"] = one;
  state.counters["goal"] = 1.5 * one / threads;
}

void BM_BatchToDxfFiles(benchmark::State& state) { Batch(state, false); }
BENCHMARK(BM_BatchToDxfFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_BatchToPdfAlbum(benchmark::State& state) { Batch(state, true); }
BENCHMARK(BM_BatchToPdfAlbum)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The 1 000 DXF files of a batch into a folder on the disk of TMPDIR
// (argument 0) and into one on tmpfs, /dev/shm (argument 1), one run beside
// the other: each file is synced before it takes its name, a worker's files
// together. The goal: the disk within 2 × tmpfs.
void BM_BatchToDxfFilesOn(benchmark::State& state) {
  Fixture& f = Drills();
  const bool memory = state.range(0) == 1;
  if (memory && !QDir("/dev/shm").exists()) {
    state.SkipWithError("no /dev/shm");
    return;
  }
  QTemporaryDir shm(QStringLiteral("/dev/shm/virdal-bench-XXXXXX"));
  const QDir base(memory ? shm.path() : f.dir.path());
  state.SetLabel(memory ? "tmpfs (/dev/shm)" : "disk (TMPDIR)");
  int run = 0;
  for (auto _ : state) {
    const QString out = base.filePath(QString("files%1").arg(++run));
    const DrawBatchResult r = DrawToFolder(*f.catalogue, {true, {}}, out, {});
    if (r.drawn.size() != kDrills || !r.failed.empty()) state.SkipWithError("not every drill was drawn");
    state.PauseTiming();
    QDir(out).removeRecursively();
    state.ResumeTiming();
  }
  state.counters["drills"] = kDrills;
}
BENCHMARK(BM_BatchToDxfFilesOn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// `draw --ids 1-N -o album.pdf` as a whole process at 1 000 and 5 000 pages:
// its peak memory (max_rss_MiB, by /usr/bin/time), which is to stay flat in
// the number of pages.
void BM_AlbumProcessPeakMemory(benchmark::State& state) {
  static QTemporaryDir dir;
  static const QString db = [] {
    const QString path = dir.filePath("album.db");
    benchstore::Fill(*OpenCatalogue(path), 5000);
    return path;
  }();
  const std::string ids = "1-" + std::to_string(state.range(0));
  benchstore::Process(state, {VIRDAL_CLI, "--db", db.toStdString(), "draw", "--ids", ids, "-o",
                              dir.filePath("album.pdf").toStdString()});
}
BENCHMARK(BM_AlbumProcessPeakMemory)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
