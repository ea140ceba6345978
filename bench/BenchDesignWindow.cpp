// The design window ready on a catalogue of 0, 100 000 and 1 000 000 drills,
// as a whole process under the offscreen platform: started, the window shown
// and its drill list filled, then ended. The goal at 1 000 000: under 0,5 s
// and under 150 MB. Beside it, in the same run: the same at 0 drills, and
// the window's own time from its construction to ready (in the process).
// The second mode also opens the list, shows its middle and its end and
// types a designation, as a designer does right after the start.
//
// The catalogues go to a temporary folder (TMPDIR), as for the store's
// benchmarks.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "bench/BenchStoreCommon.h"
#include "shell/DesignWindow.h"
#include "shell/MessageBoxes.h"
#include "shell/Settings.h"

namespace {

QTemporaryDir* folder = nullptr;
std::string self;

QString Filled(int n) {
  const QString path = folder->filePath(QString("window-%1.db").arg(n));
  const auto c = virdal::OpenCatalogue(path);
  if (n > 0 && c->isEmpty()) benchstore::Fill(*c, n);
  return path;
}

// The window's process: `db`, the mode (0: ready; 1: ready, then the list
// used), and the file its own time goes to.
int RunWindow(int argc, char** argv) {
  // The offscreen platform's remarks (no keyboard grab, no raise) say nothing here.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
  });
  QApplication app(argc, argv);
  const QString db = argv[2];
  const int mode = std::atoi(argv[3]);
  const char* report = argv[4];
  int failures = 0;
  virdal::SetMessageHandler([&](const virdal::MessageRequest& r) {
    // The question at the end is answered yes; an error ends the run as failed.
    if (r.kind != virdal::MessageKind::Error) return QMessageBox::Yes;
    std::fprintf(stderr, "%s\n", qPrintable(r.text));
    ++failures;
    return QMessageBox::Ok;
  });
  virdal::SetDatabaseOverride(db);
  QElapsedTimer clock;
  clock.start();
  virdal::DesignWindow window;
  window.show();
  auto* list = window.findChild<QComboBox*>("drillList");
  // The list is filled right after the window is first shown.
  QTimer::singleShot(0, &window, [&] {
    window.repaint();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (mode == 1) {
      window.findChild<QRadioButton*>("earlierDrillButton")->click();
      list->showPopup();
      QCoreApplication::processEvents();
      list->view()->scrollTo(list->model()->index(list->count() / 2, 0));
      list->view()->repaint();
      list->view()->scrollToBottom();
      list->view()->repaint();
      list->hidePopup();
      list->lineEdit()->selectAll();
      QTest::keyClicks(list->lineEdit(), "000.000-0" + QString::number(list->count() * 3 / 4));
    }
    if (FILE* f = std::fopen(report, "w")) {
      std::fprintf(f, "%.3f %d\n", ms, list->count());
      std::fclose(f);
    }
    QCoreApplication::quit();
  });
  app.exec();
  return failures == 0 ? 0 : 1;
}

void BM_DesignWindowReady(benchmark::State& state) {
  const int n = int(state.range(0));
  const std::string db = Filled(n).toStdString();
  const std::string report = folder->filePath("ready.txt").toStdString();
  double ownMs = 0;
  int rows = -1;
  double rss = 0;
  for (auto _ : state) {
    const benchstore::ProcessRun r = benchstore::RunProcess(
        {self, "--window", db, std::to_string(state.range(1)), report});
    state.SetIterationTime(r.seconds);
    rss = std::max(rss, r.maxRssMiB);
    if (FILE* f = std::fopen(report.c_str(), "r")) {
      if (std::fscanf(f, "%lf %d", &ownMs, &rows) != 2) rows = -1;
      std::fclose(f);
    }
  }
  if (rows != n) state.SkipWithError("the list did not show every drill");
  state.SetLabel(state.range(1) == 0 ? "ready" : "ready, list opened, scrolled, typed");
  state.counters["max_rss_MiB"] = rss;
  state.counters["window_ready_ms"] = ownMs;
}
BENCHMARK(BM_DesignWindowReady)
    ->ArgsProduct({{0, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--window") return RunWindow(argc, argv);
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  folder = &dir;
  self = QCoreApplication::applicationFilePath().toStdString();
  // The window's processes: offscreen, with settings of their own.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
  qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
