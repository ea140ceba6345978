// The sheet layout's cost in a draw: what `auto` adds to building the
// classic script (running it on the engine's template and the gross rules of
// the sheet check), the full check, the fitted layout of a drill that needs
// it, and laying out and checking a drill in the default layout. Goals: auto
// adds under 2 ms to a draw; laying out and checking takes under 2 ms.

#include "app/DrawingLayout.h"
#include "sizing/SizeCalculation.h"

#include <benchmark/benchmark.h>

namespace {

virdal::PartTexts NewDrillTexts() {
  const virdal::NewPartsRow row = virdal::MakeNewPartsRow(1, 1);
  return {row.обозначение_детали, row.наименование_детали, row.наименование_и_марка_материала,
          row.код_материала, row.масса_детали};
}

void Layout(benchmark::State& state, double diameter, double depth, virdal::DrawingLayout layout) {
  const virdal::Sizes sizes = virdal::CalculateSizes(diameter, depth);
  const virdal::PartTexts texts = NewDrillTexts();
  virdal::CheckTemplate();  // made once per program, like the font
  for (auto _ : state) {
    virdal::ChosenDrawing c = virdal::BuildChosenDrawing(sizes, texts, ',', layout);
    benchmark::DoNotOptimize(c.script.data());
  }
}

// The reference drill (hole 2,5 × 14): classic alone, and auto, which checks it
// and keeps it; the difference is what auto adds.
void BM_ClassicReference(benchmark::State& s) { Layout(s, 2.5, 14, virdal::DrawingLayout::Classic); }
void BM_AutoReference(benchmark::State& s) { Layout(s, 2.5, 14, virdal::DrawingLayout::Auto); }
// A drill the classic layout cannot draw (hole 6 × 36): auto goes fitted.
void BM_AutoFitted(benchmark::State& s) { Layout(s, 6, 36, virdal::DrawingLayout::Auto); }
// The dearest of the range: a short thick drill (hole 16 × 16), whose main
// view is laid out at two scales before the sheet takes all four views.
void BM_AutoFittedShortThick(benchmark::State& s) { Layout(s, 16, 16, virdal::DrawingLayout::Auto); }
BENCHMARK(BM_ClassicReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutoReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutoFitted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutoFittedShortThick)->Unit(benchmark::kMicrosecond);

// The whole check, gross and strict rules, of the reference drill's drawing.
void BM_CheckSheet(benchmark::State& state) {
  const virdal::ChosenDrawing c = virdal::BuildChosenDrawing(virdal::CalculateSizes(2.5, 14), NewDrillTexts(), ',',
                                                             virdal::DrawingLayout::Classic);
  for (auto _ : state) {
    virdal::CheckedDrawing checked = virdal::CheckDrawingScript(c.script, c.stages, true);
    benchmark::DoNotOptimize(checked.report.violations.data());
  }
}
BENCHMARK(BM_CheckSheet)->Unit(benchmark::kMicrosecond);

// Laying out and checking a drill in the default layout, as `check` does:
// the fitted sheet, then every rule, placement and what the views draw.
// Goal: under 2 ms on one core.
void LayOutAndCheck(benchmark::State& state, double diameter, double depth) {
  const virdal::Sizes sizes = virdal::CalculateSizes(diameter, depth);
  const virdal::PartTexts texts = NewDrillTexts();
  virdal::CheckTemplate();
  for (auto _ : state) {
    const virdal::ChosenDrawing c = virdal::BuildChosenDrawing(sizes, texts, ',', virdal::kDefaultDrawingLayout);
    virdal::CheckedDrawing checked = virdal::CheckChosenDrawing(c);
    benchmark::DoNotOptimize(checked.report.violations.data());
  }
}
void BM_LayOutAndCheckReference(benchmark::State& s) { LayOutAndCheck(s, 2.5, 14); }
void BM_LayOutAndCheckShortThick(benchmark::State& s) { LayOutAndCheck(s, 16, 16); }
void BM_LayOutAndCheckLongest(benchmark::State& s) { LayOutAndCheck(s, 50, 750); }
// The check of the reference drill's fitted sheet: the placement rules
// alone (what the scale search runs), and every rule.
void Check(benchmark::State& state, virdal::cad::SheetRules rules) {
  const virdal::ChosenDrawing c = virdal::BuildChosenDrawing(virdal::CalculateSizes(2.5, 14), NewDrillTexts(), ',',
                                                             virdal::DrawingLayout::Fitted);
  for (auto _ : state) {
    virdal::CheckedDrawing checked = virdal::CheckDrawingScript(c.script, c.stages, true, false, rules);
    benchmark::DoNotOptimize(checked.report.violations.data());
  }
}
void BM_CheckFittedPlacement(benchmark::State& s) { Check(s, virdal::cad::SheetRules::Placement); }
void BM_CheckFittedAll(benchmark::State& s) { Check(s, virdal::cad::SheetRules::All); }
BENCHMARK(BM_CheckFittedPlacement)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckFittedAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayOutAndCheckReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayOutAndCheckShortThick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayOutAndCheckLongest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// A batch's drawing of one drill in the default layout: laid out and
// placement-checked, then the drawing taken from the check's run, against
// running the chosen script once more on the template (what batches did).
void BatchDrawing(benchmark::State& state, bool runAgain) {
  const virdal::Sizes sizes = virdal::CalculateSizes(2.5, 14);
  const virdal::PartTexts texts = NewDrillTexts();
  virdal::CheckTemplate();
  for (auto _ : state) {
    virdal::ChosenDrawing c = virdal::BuildChosenDrawing(sizes, texts, ',', virdal::kDefaultDrawingLayout);
    if (runAgain) c.placementChecked.reset();
    const virdal::cad::Drawing d = virdal::TakeDrawingOnCheckTemplate(c);
    benchmark::DoNotOptimize(d.entities.data());
  }
}
void BM_BatchDrawingTaken(benchmark::State& s) { BatchDrawing(s, false); }
void BM_BatchDrawingRunAgain(benchmark::State& s) { BatchDrawing(s, true); }
BENCHMARK(BM_BatchDrawingTaken)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BatchDrawingRunAgain)->Unit(benchmark::kMicrosecond);
