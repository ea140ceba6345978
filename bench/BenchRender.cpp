// Rendering the reference drill's drawing (hole 2,5 × 14 mm): the whole sheet
// to a PNG at 150 dpi, and the steps and other formats beside it. The goal:
// the PNG in process (the frontend, the bands rendered and compressed) under
// 60 ms; beside it the same PNG as one band on one thread, as the sheet was
// written before it was banded.

#include "drawing/DrawingScript.h"
#include "cad/render/Frontend.h"
#include "cad/Interpreter.h"
#include "cad/render/PngWriter.h"
#include "cad/render/RenderBackend.h"
#include "cad/render/RenderFiles.h"
#include "sizing/SizeCalculation.h"
#include "cad/Template.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

using namespace virdal;

namespace {

const cad::Drawing& Drill() {
  static const cad::Drawing d = [] {
    cad::Drawing drawing = cad::MakeTemplate();
    const PartTexts texts{"000.000-01", "Сверло", "Сталь 9ХС", "1050-74", "0,120"};
    cad::RunScript(drawing, BuildDrawingScript(CalculateSizes(2.5, 14), texts));
    return drawing;
  }();
  return d;
}

// The whole sheet at 150 dpi, file included.
void BM_DrawingToPngFile150Dpi(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath("drill.png");
  for (auto _ : state) render::WritePng(Drill(), path, 150);
}
BENCHMARK(BM_DrawingToPngFile150Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

// In process: the frontend, then the PNG into memory, banded, on every core
// (Arg 0) or on one thread, or as one band of the whole sheet on one thread.
void BM_DrawingToPngInMemory150Dpi(benchmark::State& state, render::PngBanding banding) {
  for (auto _ : state) {
    const render::DisplayList list = render::RenderDrawing(Drill(), {});
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    render::WriteDisplayListPng(list, 150, Qt::white, out, banding);
    benchmark::DoNotOptimize(out.size());
  }
}
BENCHMARK_CAPTURE(BM_DrawingToPngInMemory150Dpi, banded_all_cores, render::PngBanding{})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_DrawingToPngInMemory150Dpi, banded_one_thread, render::PngBanding{0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_DrawingToPngInMemory150Dpi, whole_sheet_one_thread, render::PngBanding{1 << 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FrontendOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(render::RenderDrawing(Drill(), {}).items.size());
}
BENCHMARK(BM_FrontendOnly)->Unit(benchmark::kMicrosecond);

void BM_RasterOnly150Dpi(benchmark::State& state) {
  const render::DisplayList list = render::RenderDrawing(Drill(), {});
  for (auto _ : state) {
    render::PngBackend png(list.sheet, 150, Qt::white);
    render::Replay(list, png);
    benchmark::DoNotOptimize(png.Image().constBits());
  }
}
BENCHMARK(BM_RasterOnly150Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawingToPdf(benchmark::State& state) {
  QTemporaryDir dir;
  for (auto _ : state) render::WritePdf(Drill(), dir.filePath("drill.pdf"));
}
BENCHMARK(BM_DrawingToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawingToSvg(benchmark::State& state) {
  QTemporaryDir dir;
  for (auto _ : state) render::WriteSvg(Drill(), dir.filePath("drill.svg"));
}
BENCHMARK(BM_DrawingToSvg)->Unit(benchmark::kMillisecond)->UseRealTime();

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
