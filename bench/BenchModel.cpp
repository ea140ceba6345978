// The drill's solid and its STEP file, for each drill of the range that the
// model makes (holes Ø0,1 … 50, 1 … 15 diameters deep): the goal is under
// 10 s a drill on 2 cores (run under `taskset -c 0,1`).

#include "model/DrillSolid.h"
#include "sizing/SizeCalculation.h"
#include "tests/support/SweepDrills.h"

#include <benchmark/benchmark.h>

namespace {

using namespace virdal;

// Keeps the sweep drills whose geometry reports no violations. The list is built on the first call
// and never changes, so a position in it can serve as the benchmark argument.
const std::vector<test::SweepDrill>& Drills() {
  static const std::vector<test::SweepDrill> drills = [] {
    std::vector<test::SweepDrill> out;
    for (const test::SweepDrill& d : test::SweepDrills())
      if (geometry::BuildDrillGeometry(CalculateSizes(d.diameter, d.depth)).violations.empty()) out.push_back(d);
    return out;
  }();
  return drills;
}

void BM_SolidAndStep(benchmark::State& state) {
  const test::SweepDrill& d = Drills().at(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(d.name());
  // Geometry is prepared outside the loop; each iteration times building the solid and serialising
  // it to STEP.
  const geometry::DrillGeometry g = geometry::BuildDrillGeometry(CalculateSizes(d.diameter, d.depth));
  std::size_t bytes = 0;
  for (auto _ : state) {
    model::SolidOutcome o = model::BuildDrillSolid(g);
    // Geometry without violations can still yield no solid. The refusal text becomes the
    // benchmark's error, and the loop must be left at once after SkipWithError.
    if (!o.solid) {
      state.SkipWithError(o.refusal.c_str());
      return;
    }
    const std::string step = o.solid->stepBytes({"000.000-01", "Сверло", "Сталь 9ХС", {}});
    bytes = step.size();
    benchmark::DoNotOptimize(step.data());
  }
  state.counters["step_kB"] = static_cast<double>(bytes) / 1024;
}

void BM_Stl(benchmark::State& state) {
  const test::SweepDrill& d = Drills().at(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(d.name());
  // The solid is built once here, so only stlBytes is timed.
  model::SolidOutcome o = model::BuildDrillSolid(geometry::BuildDrillGeometry(CalculateSizes(d.diameter, d.depth)));
  if (!o.solid) {
    state.SkipWithError(o.refusal.c_str());
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string stl = o.solid->stlBytes();
    bytes = stl.size();
    benchmark::DoNotOptimize(stl.data());
  }
  state.counters["stl_kB"] = static_cast<double>(bytes) / 1024;
}

// Registers one run per position in Drills(). Apply calls this during static initialisation,
// before main, so the list is filled by then and each registered index is valid for at().
void EveryDrill(benchmark::internal::Benchmark* b) {
  for (std::size_t i = 0; i < Drills().size(); ++i) b->Arg(static_cast<int>(i));
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SolidAndStep)->Apply(EveryDrill);
BENCHMARK(BM_Stl)->Apply(EveryDrill);

}  // namespace

BENCHMARK_MAIN();
