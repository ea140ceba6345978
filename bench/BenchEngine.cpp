// The built-in engine: one drill's script to a DXF file (goal: under 5 ms),
// and its parts: opening the template, running the script, writing the file.

#include "drawing/DrawingScript.h"
#include "cad/Dxf.h"
#include "cad/Interpreter.h"
#include "sizing/SizeCalculation.h"
#include "cad/Template.h"
#include "cad/TextMetrics.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using namespace virdal;

std::string Script() {
  const NewPartsRow row = MakeNewPartsRow(1, 1);
  const PartTexts texts{row.обозначение_детали, row.наименование_детали, row.наименование_и_марка_материала,
                        row.код_материала, row.масса_детали};
  return BuildDrawingScript(CalculateSizes(2.5, 14), texts);
}

std::string TempFile(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("virdal-bench-") + name)).string();
}

// Template file on disk, as the engine link opens it.
const std::string& TemplateFile() {
  static const std::string path = [] {
    const std::string p = TempFile("Shablon.dxf");
    cad::WriteDxf(cad::MakeTemplate(), p);
    return p;
  }();
  return path;
}

void BM_EngineScriptToDxfFile(benchmark::State& state) {
  const std::string script = Script();
  const std::string out = TempFile("drill.dxf");
  for (auto _ : state) {
    cad::Drawing d = cad::OpenTemplate(TemplateFile());
    cad::RunScript(d, script);
    cad::WriteDxf(d, out);
  }
  std::filesystem::remove(out);
}
BENCHMARK(BM_EngineScriptToDxfFile)->Unit(benchmark::kMillisecond);

void BM_EngineOpenTemplate(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(cad::OpenTemplate(TemplateFile()));
}
BENCHMARK(BM_EngineOpenTemplate)->Unit(benchmark::kMillisecond);

void BM_EngineRunScript(benchmark::State& state) {
  const std::string script = Script();
  const cad::Drawing tmpl = cad::MakeTemplate();
  for (auto _ : state) {
    cad::Drawing d = tmpl;
    benchmark::DoNotOptimize(cad::RunScript(d, script));
  }
}
BENCHMARK(BM_EngineRunScript)->Unit(benchmark::kMillisecond);

void BM_EngineWriteDxf(benchmark::State& state) {
  cad::Drawing d = cad::MakeTemplate();
  cad::RunScript(d, Script());
  const std::string out = TempFile("drill-write.dxf");
  for (auto _ : state) cad::WriteDxf(d, out);
  std::filesystem::remove(out);
}
BENCHMARK(BM_EngineWriteDxf)->Unit(benchmark::kMillisecond);

}  // namespace

// Every text of the reference drill's sheet laid out in the drafting font
// (what a sheet check measures), the font already read.
void BM_EngineLayoutSheetTexts(benchmark::State& state) {
  cad::Drawing d = cad::MakeTemplate();
  cad::RunScript(d, Script());
  cad::DraftingFont();
  for (auto _ : state) {
    std::size_t runs = 0;
    for (const cad::Entity& e : d.entities) runs += cad::LayoutEntityTexts(d, e).runs.size();
    benchmark::DoNotOptimize(runs);
  }
}
BENCHMARK(BM_EngineLayoutSheetTexts)->Unit(benchmark::kMicrosecond);

// Reading the drafting font file: its metrics and outlines, once a run.
void BM_EngineReadDraftingFont(benchmark::State& state) {
  const std::string path = cad::FindDraftingFont();
  for (auto _ : state) benchmark::DoNotOptimize(cad::Font(path).capHeight());
}
BENCHMARK(BM_EngineReadDraftingFont)->Unit(benchmark::kMillisecond);

// Reading the fallback face (DejaVu Sans, far more glyphs), once a run too.
void BM_EngineReadFallbackFont(benchmark::State& state) {
  const std::string path = cad::FindFallbackFont();
  if (path.empty()) {
    state.SkipWithError("DejaVuSans.ttf not found");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(cad::Font(path).capHeight());
}
BENCHMARK(BM_EngineReadFallbackFont)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
