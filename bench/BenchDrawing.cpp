// The drawing script of one drill, all six stages, beside a plain copy of a
// string of the same length: the copy is the floor no builder can go under.

#include "drawing/DrawingScript.h"
#include "sizing/SizeCalculation.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

virdal::PartTexts NewDrillTexts() {
  const virdal::NewPartsRow row = virdal::MakeNewPartsRow(1, 1);
  return {row.обозначение_детали, row.наименование_детали, row.наименование_и_марка_материала,
          row.код_материала, row.масса_детали};
}

void BM_BuildDrawingScript(benchmark::State& state) {
  const virdal::Sizes sizes = virdal::CalculateSizes(2.5, 14);
  const virdal::PartTexts texts = NewDrillTexts();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string script = virdal::BuildDrawingScript(sizes, texts);
    bytes = script.size();
    benchmark::DoNotOptimize(script.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["script_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildDrawingScript);

void BM_CopyScriptBytes(benchmark::State& state) {
  const std::string source =
      virdal::BuildDrawingScript(virdal::CalculateSizes(2.5, 14), NewDrillTexts());
  for (auto _ : state) {
    std::string copy = source;
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
  state.counters["script_bytes"] = static_cast<double>(source.size());
}
BENCHMARK(BM_CopyScriptBytes);

}  // namespace

BENCHMARK_MAIN();
