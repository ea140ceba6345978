// The solid's shaded picture: the tab «Модель»'s picture (1600 × 900) and
// model -o FILE.png at 150 and 600 dpi, for the reference drill 2,5 × 14
// and the largest of the range the model makes; the mesh made once.

#include "model/DrillSolid.h"
#include "model/render/MeshPicture.h"
#include "sizing/SizeCalculation.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace {

using namespace virdal;

// A refused solid gives an empty mesh, which the benchmarks detect by its lack of triangles.
model::Mesh MeshOf(double diameter, double depth) {
  model::SolidOutcome o = model::BuildDrillSolid(geometry::BuildDrillGeometry(CalculateSizes(diameter, depth)));
  return o.solid ? o.solid->triangulate() : model::Mesh{};
}

// The first call builds both meshes, whichever is asked for. Callers fetch theirs before the loop,
// so solid building and triangulation stay out of the timings.
const model::Mesh& Drill(int which) {
  static const model::Mesh reference = MeshOf(2.5, 14), large = MeshOf(50, 250);
  return which == 0 ? reference : large;
}

void BM_TabPicture(benchmark::State& state) {
  const model::Mesh& mesh = Drill(int(state.range(0)));
  if (mesh.triangles.empty()) return state.SkipWithError("no solid");
  state.SetLabel(state.range(0) == 0 ? "2,5x14" : "50x250");
  // The picture is a temporary that lives to the end of this statement, long enough for the
  // pointer to be used.
  for (auto _ : state) benchmark::DoNotOptimize(model::MeshPicture(mesh, {1600, 900}).constBits());
  state.counters["triangles"] = double(mesh.triangles.size());
}

void BM_Png(benchmark::State& state) {
  const model::Mesh& mesh = Drill(int(state.range(0)));
  if (mesh.triangles.empty()) return state.SkipWithError("no solid");
  // Arguments {0, 150} give the label "2,5x14 150 dpi".
  state.SetLabel((state.range(0) == 0 ? "2,5x14 " : "50x250 ") + std::to_string(state.range(1)) + " dpi");
  std::size_t bytes = 0;
  for (auto _ : state) bytes = std::size_t(model::MeshPicturePng(mesh, double(state.range(1))).size());
  state.counters["png_kB"] = double(bytes) / 1024;
}

BENCHMARK(BM_TabPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Each pair is the drill and the dpi; 600 dpi runs for the reference drill only.
BENCHMARK(BM_Png)->Args({0, 150})->Args({1, 150})->Args({0, 600})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Built first, so Qt takes its own options out of argv before the benchmark library reads the
  // rest.
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
