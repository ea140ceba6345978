// The find of the drill table and of the design window's list, a key press
// at a time, on an SQLite catalogue of 1 000 000 drills: what the find gives
// (its count and its first screen of rows) for a designation's beginning, a
// diameter, a diameter range, a depth range, a miss and a word inside the
// name; the table opened and scrolled without a find; the whole table
// sorted by a size. The file goes to a temporary folder (TMPDIR).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <stdexcept>

#include "store/Catalogue.h"
#include "store/DrillFind.h"
#include "store/DrillList.h"

namespace {

QTemporaryDir* folder = nullptr;
constexpr int kDrills = 1000000;

// 1 000 000 drills of varied holes: Ø0,1 … 50 mm in steps of 0,1 and depths
// 1 … 75 mm; one in a thousand named «Сверло спиральное».
virdal::Catalogue& Million() {
  static const std::unique_ptr<virdal::Catalogue> c = [] {
    auto catalogue = virdal::OpenCatalogue(folder->filePath("find-1m.db"));
    QSqlDatabase db = catalogue->database();
    const QString series = QString("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) "
                                   "SELECT i FROM s").arg(kDrills);
    const QStringList statements = {
        "BEGIN",
        "INSERT INTO \"Размеры\" (\"р1\", \"р2\", \"р3\", \"р4\", \"р5\", \"р6\", \"р7\", \"р8\", \"р9\", "
        "\"р10\", \"р11\", \"р12\", \"р13\", \"р14\") SELECT 0.1 + (i % 500) * 0.1, 2.0 + (i * 7 % 1480) * 0.1, "
        "14.74, 84.0, 7.5, 1.29, 1.29, 1.29, 4.0, 90.0, 20.0, 60.0, 0.54, 0.54 FROM (" + series + ") AS g",
        "INSERT INTO \"Детали\" (\"код_детали\", \"наименование_детали\", \"обозначение_детали\", "
        "\"масса_детали\", \"код_материала\", \"наименование_и_марка_материала\", \"№_чертежа\", id) "
        "SELECT 1, CASE WHEN id % 1000 = 0 THEN 'Сверло спиральное' ELSE 'Сверло' END, "
        "'000.000-0' || id, '0,120', '1050-74', 'Сталь 9ХС', id, id FROM \"Размеры\" ORDER BY id",
        "COMMIT"};
    for (const QString& sql : statements) {
      QSqlQuery q(db);
      if (!q.exec(sql)) throw std::runtime_error(q.lastError().text().toStdString());
    }
    return catalogue;
  }();
  return *c;
}

// One key press in the table's find field: the rows found counted, and the
// first screen of them read.
void TableFind(benchmark::State& state, const char* typed) {
  virdal::Catalogue& c = Million();
  const virdal::DrillFindTerms terms = virdal::ParseDrillFind(QString::fromUtf8(typed));
  qint64 found = 0;
  for (auto _ : state) {
    virdal::DrillTableFind find(c);
    found = find.run(terms, {});
    benchmark::DoNotOptimize(find.rows(0, 20));
  }
  state.counters["found"] = double(found);
}

void BM_TableFindDesignation(benchmark::State& s) { TableFind(s, "000.000-012345"); }
void BM_TableFindDesignationBroad(benchmark::State& s) { TableFind(s, "000.000-099"); }
void BM_TableFindDiameter(benchmark::State& s) { TableFind(s, "2,5"); }
void BM_TableFindDiameterAndDepth(benchmark::State& s) { TableFind(s, "2,5×14,4"); }
void BM_TableFindDiameterRange(benchmark::State& s) { TableFind(s, "2…2,2"); }
void BM_TableFindDepthRange(benchmark::State& s) { TableFind(s, "×>74,5"); }
void BM_TableFindMissDesignation(benchmark::State& s) { TableFind(s, "000.000-1"); }
void BM_TableFindMissSize(benchmark::State& s) { TableFind(s, ">60"); }
void BM_TableFindWordInName(benchmark::State& s) { TableFind(s, "спиральн"); }
BENCHMARK(BM_TableFindDesignation)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableFindDesignationBroad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableFindDiameter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableFindDiameterAndDepth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableFindDiameterRange)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableFindDepthRange)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableFindMissDesignation)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableFindMissSize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableFindWordInName)->Unit(benchmark::kMillisecond)->UseRealTime();

// The table opened without a find (the catalogue's count) and a screen read
// in the middle of it, as a jump of the scroll bar.
void BM_TableOpenAndMiddlePage(benchmark::State& state) {
  virdal::Catalogue& c = Million();
  for (auto _ : state) {
    virdal::DrillTableFind find(c);
    find.run({}, {});
    benchmark::DoNotOptimize(find.rows(kDrills / 2, 20));
  }
}
BENCHMARK(BM_TableOpenAndMiddlePage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole table ordered by a size (a header click), and by a text.
void BM_TableSortAll(benchmark::State& state) {
  virdal::Catalogue& c = Million();
  const virdal::DrillOrder order{state.range(0) == 0 ? "р1" : "наименование_детали", false};
  for (auto _ : state) {
    virdal::DrillTableFind find(c);
    find.run({}, order);
    benchmark::DoNotOptimize(find.rows(0, 20));
  }
}
BENCHMARK(BM_TableSortAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A key press in the design window's list: the first entry a typed
// designation begins (a near one, the last one, a miss), and the list counted.
void BM_ListFind(benchmark::State& state) {
  virdal::Catalogue& c = Million();
  virdal::DrillList list(c);
  list.refresh();
  const char* typed[] = {"000.000-012", "000.000-01000000", "000.000-1"};
  const QString prefix = QString::fromUtf8(typed[state.range(0)]);
  for (auto _ : state) benchmark::DoNotOptimize(list.find(prefix));
}
BENCHMARK(BM_ListFind)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListCount(benchmark::State& state) {
  virdal::Catalogue& c = Million();
  virdal::DrillList list(c);
  for (auto _ : state) benchmark::DoNotOptimize(list.refresh());
}
BENCHMARK(BM_ListCount)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  folder = &dir;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
