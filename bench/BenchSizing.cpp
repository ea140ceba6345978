// RoundDecimals and the size calculation of one drill.

#include <benchmark/benchmark.h>

#include <array>

#include "sizing/RoundDecimals.h"
#include "sizing/SizeCalculation.h"

namespace {

// Values with few and many decimals, halves and carries.
constexpr std::array<double, 8> kValues = {
    52.631578947368425, 1.2345, 30.375, 2.665, 0.0051, 2.9961, 99.996, 10.25};

void BM_RoundDecimals(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(virdal::RoundDecimals(2, kValues[i++ % kValues.size()]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoundDecimals);

void BM_CalculateSizes(benchmark::State& state) {
  double diameter = 2.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(virdal::CalculateSizes(diameter, 14));
    diameter += 0.001;
    if (diameter > 40) diameter = 2.5;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalculateSizes);

}  // namespace

BENCHMARK_MAIN();
