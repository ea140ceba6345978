// Import of legacy .mdb catalogues: reading the Access fixture, and writing
// many rows into a fresh SQLite catalogue in one transaction.

#include "store/Catalogue.h"
#include "store/MdbImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace virdal;

namespace {

// The test data's fixture (tests/data).
QString FixturePath() {
  return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath("../tests/data/sverla.mdb");
}

void BM_ReadFixture(benchmark::State& state) {
  const QString path = FixturePath();
  for (auto _ : state) benchmark::DoNotOptimize(ReadMdbCatalogue(path));
}
BENCHMARK(BM_ReadFixture)->Unit(benchmark::kMicrosecond);

MdbCatalogueRows ManyRows(int drills) {
  MdbCatalogueRows rows;
  for (int i = 0; i < drills; ++i) {
    MdbSizesRow s;
    s.id = 2 * i + 1;  // with gaps, as after deletions
    for (int k = 0; k < 14; ++k) s.р[k] = 0.1 * (i + k);
    rows.sizes.push_back(s);
    MdbPartsRow p;
    p.ключ = i + 1;
    p.код_детали = 1;
    p.texts = {QString("Сверло"), QString("000.000-%1").arg(i + 1), QString("0,120"),
               QString("1050-74"), QString("Сталь 9ХС")};
    p.номер_чертежа = i + 1;
    p.id = s.id;
    rows.parts.push_back(p);
  }
  return rows;
}

void BM_WriteRows(benchmark::State& state) {
  const MdbCatalogueRows rows = ManyRows(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    {
      const auto c = OpenCatalogue(dir.filePath("sverla.db"));
      state.ResumeTiming();
      WriteMdbCatalogue(*c, rows, false);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_WriteRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
