// Building the drill's geometric model: the reference drill, and drills
// across the range one after another.

#include <benchmark/benchmark.h>

#include "DrillGeometry.h"
#include "SizeCalculation.h"

namespace {

void BM_DrillGeometryReference(benchmark::State& state) {
  // The sizes are worked out once, ahead of the loop, so the timing covers BuildDrillGeometry
  // alone.
  const virdal::Sizes s = virdal::CalculateSizes(2.5, 14);
  for (auto _ : state) benchmark::DoNotOptimize(virdal::geometry::BuildDrillGeometry(s));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrillGeometryReference);

void BM_DrillGeometryRange(benchmark::State& state) {
  std::vector<virdal::Sizes> drills;
  // Seven diameters by five depth ratios give 35 drills; diameter 2.5 with ratio 6 is a hole 15
  // deep.
  for (double d : {0.1, 0.5, 1.0, 2.5, 6.0, 16.0, 50.0})
    for (double k : {1.0, 3.0, 6.0, 10.0, 15.0}) drills.push_back(virdal::CalculateSizes(d, d * k));
  std::size_t i = 0;
  // The index wraps after 35, so the reported time is a mean over the mix.
  for (auto _ : state) benchmark::DoNotOptimize(virdal::geometry::BuildDrillGeometry(drills[i++ % drills.size()]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrillGeometryRange);

}  // namespace

BENCHMARK_MAIN();
