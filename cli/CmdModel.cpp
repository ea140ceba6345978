// model: the 3D solid of stored drills as STEP or STL files (one drill to a
// file, or many into a folder on every core), with the solid's mass.

#include "cli/BatchStop.h"
#include "cli/Command.h"
#include "cli/ModelOutput.h"
#include "cli/Progress.h"
#include "cli/StepModule.h"
#include "app/DrawBatch.h"
#include "common/Utf8.h"
#include "common/WriteFile.h"
#include "model/DrillSolid.h"
#include "store/Catalogue.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace virdal::cli {
namespace {

// Builds drill solids from catalogue sizes and saves each as STEP, STL or PNG, reporting the mass
// worked out from its volume and material. Model sends a call either to ModelOne, which handles a
// single id on the calling thread, or to ModelMany, which reads all the chosen drills first and
// then shares them among worker threads. Both save through WriteModel, whose exceptions end a
// single run but become list entries in a batch. Workers hand results back through a locked
// vector, and the calling thread alone prints and counts. Wrong ends a command with a message by
// throwing.
[[noreturn]] void Wrong(const QString& what) { throw std::runtime_error(what.toStdString()); }

enum class ModelFormat { Step, Stl, Png };

// Takes a file suffix or the value of --format, in any letter case. An empty or unknown one throws
// through Wrong, which does not return, so no value is needed after it.
ModelFormat FormatOfName(const QString& ext) {
  const QString e = ext.toLower();
  if (e == "step" || e == "stp") return ModelFormat::Step;
  if (e == "stl") return ModelFormat::Stl;
  if (e == "png") return ModelFormat::Png;
  Wrong("формат «" + ext + "» не поддерживается: файл модели должен иметь расширение .step, .stp, .stl или .png");
}

// Batch file names get their suffix here, so a run with --format stp writes files ending in .step.
QString ExtensionOf(ModelFormat f) {
  switch (f) {
    case ModelFormat::Step: return QStringLiteral("step");
    case ModelFormat::Stl: return QStringLiteral("stl");
    case ModelFormat::Png: return QStringLiteral("png");
  }
  return {};
}

// Zero means the option was not given, and callers rely on that by testing for more than 0. A
// given value has to be positive and finite; NaN fails the comparison and infinity fails isfinite.
double DeflectionOption(const Context& ctx) {
  const QString d = Option(ctx, "--stl-deflection");
  if (d.isEmpty()) return 0;
  bool ok = false;
  const double v = QString(d).replace(',', '.').toDouble(&ok);
  if (!ok || !(v > 0) || !std::isfinite(v)) Wrong("--stl-deflection «" + d + "»: нужно число миллиметров больше нуля");
  return v;
}

// --dpi of a picture (.png): 10 … 600, 150 unless given.
double DpiOption(const Context& ctx, ModelFormat format) {
  const QString d = Option(ctx, "--dpi");
  if (d.isEmpty()) return 150;
  // A given --dpi is refused for the other formats instead of being ignored.
  if (format != ModelFormat::Png) Wrong("--dpi — только для рисунка модели .png");
  bool ok = false;
  const double v = QString(d).replace(',', '.').toDouble(&ok);
  if (!ok || !(v >= 10 && v <= 600)) Wrong("--dpi «" + d + "»: нужно число от 10 до 600");
  return v;
}

// The drill's mass by its solid, as model and show print it.
QString MassLine(const model::DrillSolid& solid, const PartTexts& texts) {
  const model::Mass m = model::MassOf(solid.volume(), texts.наименование_и_марка_материала);
  QString line = "масса по модели=" + QString::fromStdString(model::MassText(m.kg)) + " кг (";
  // The brackets hold the material and its density when the density is known, otherwise the note
  // that came with the mass. The material text goes through VisibleText because the line is
  // printed to a terminal.
  if (m.density.known)
    line += QString::fromStdString(VisibleText(texts.наименование_и_марка_материала)) + ": " +
            QString::number(m.density.gPerCm3, 'f', 2).replace('.', ',') + " г/см³)";
  else
    line += QString::fromStdString(m.note) + ")";
  return line;
}

// A refusal on one line: its first line, then the model's violations.
std::string OneLine(std::string text) {
  // For example "A\nB\nC" first becomes "A: B\nC" and then "A: B; C". The loop ends because what
  // it inserts holds no newline.
  if (const auto at = text.find('\n'); at != std::string::npos) text.replace(at, 1, ": ");
  for (std::size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, "; ");
  return text;
}

// The file of one drill's solid, written through the program's writer; the
// solid's mass line.
QString WriteModel(const DrillForDrawing& drill, ModelFormat format, double deflection, const QString& out,
                   double dpi) {
  // Runs on worker threads in a batch, so it works only with its arguments and local values. A
  // refused solid throws before the output file is touched.
  model::SolidOutcome o = model::BuildDrillSolid(geometry::BuildDrillGeometry(drill.sizes));
  if (!o.solid) throw std::runtime_error(OneLine(o.refusal));
  const model::DrillSolid& solid = *o.solid;
  const QString mass = MassLine(solid, drill.texts);
  const std::string path = out.toStdString();
  switch (format) {
    case ModelFormat::Step: {
      const PartTexts& t = drill.texts;
      // Computed again because MassLine gives back only text, while the STEP file takes the
      // number.
      const double kg = model::MassOf(solid.volume(), t.наименование_и_марка_материала).kg;
      WriteFileReplacing(path, StepFileBytes(solid, {t.обозначение_детали, t.наименование_детали,
                                                     t.наименование_и_марка_материала, kg}));
      break;
    }
    case ModelFormat::Stl: WriteFileReplacing(path, solid.stlBytes(deflection)); break;
    case ModelFormat::Png: WriteModelPicture(solid, out, dpi); break;
  }
  return mass;
}

int ModelOne(Context& ctx) {
  const int id = IntOption(ctx, "--id");
  const QString out = Option(ctx, "-o");
  if (out.isEmpty()) Wrong("не задан файл модели (-o ФАЙЛ.step|.stl)");
  const ModelFormat format = FormatOfName(QFileInfo(out).suffix());
  const double deflection = DeflectionOption(ctx);
  // Zero stands for an absent option, so this refuses just an explicit deflection given with
  // another format.
  if (deflection > 0 && format != ModelFormat::Stl) Wrong("--stl-deflection — только для файла .stl");
  const double dpi = DpiOption(ctx, format);
  if (!model::ModelsAvailable()) Wrong(model::kModelsOnLinux);
  const std::unique_ptr<Catalogue> catalogue = OpenCatalogue(ctx, true);
  const DrillForDrawing drill = catalogue->loadDrillForDrawing(id);
  Out(WriteModel(drill, format, deflection, out, dpi) + "\n");
  return 0;
}

// The drills of --all or --ids as the catalogue lists them, read on this
// thread; those that cannot be read are failures.
std::vector<std::pair<BatchDrill, DrillForDrawing>> ReadDrills(Catalogue& catalogue, const DrillSelection& selection,
                                                               std::vector<FailedDrawing>& failed) {
  // Sorted by id, which gives --all its order and lets a range be found by lower_bound.
  std::map<int, QString> listed;
  for (const DrillListEntry& e : catalogue.drillList()) {
    bool ok = false;
    const int id = e.idText.toInt(&ok);
    // Keeps the part of the list text before the first double space, used later to name a drill
    // that cannot be read. Without a double space indexOf gives -1, and left(-1) keeps the whole
    // text.
    if (ok) listed.emplace(id, e.text.left(e.text.indexOf(QLatin1String("  "))));
  }
  std::vector<int> ids;
  std::set<int> seen;
  // Drops repeated ids but keeps the order of asking: with drills 1 to 6 listed, "5,1-6" gives 5,
  // 1, 2, 3, 4, 6.
  const auto want = [&](int id) {
    if (seen.insert(id).second) ids.push_back(id);
  };
  if (selection.all) {
    if (listed.empty()) Wrong("В каталоге нет ни одного сверла");
    for (const auto& [id, text] : listed) want(id);
  }
  for (const IdRange& r : selection.ranges) {
    if (r.first == r.last) {  // asked for by its id: tried even when not listed
      want(r.first);
      continue;
    }
    // With ids 3, 8 and 12 listed, the range 5-10 finds 8 and stops at 12. The range 4-7 also
    // lands on 8, which is past its end, so the range is recorded as a failure with id 0 and the
    // others go on.
    auto it = listed.lower_bound(r.first);
    if (it == listed.end() || it->first > r.last)
      failed.push_back({{0, {}},
                        "в каталоге нет сверл с id от " + std::to_string(r.first) + " до " + std::to_string(r.last)});
    for (; it != listed.end() && it->first <= r.last; ++it) want(it->first);
  }
  std::vector<std::pair<BatchDrill, DrillForDrawing>> drills;
  // Results are matched to ids by position: read[i] belongs to ids[i].
  std::vector<DrillRead> read = catalogue.loadDrillsForDrawing(ids);
  for (std::size_t i = 0; i < read.size(); ++i) {
    if (!read[i].error.empty()) {
      const auto it = listed.find(ids[i]);
      failed.push_back({{ids[i], it == listed.end() ? QString() : it->second}, read[i].error});
      continue;
    }
    BatchDrill b{ids[i], QString::fromStdString(read[i].drill.texts.обозначение_детали)};
    drills.emplace_back(b, std::move(read[i].drill));
  }
  return drills;
}

int ModelMany(Context& ctx) {
  const bool all = Flag(ctx, "--all");
  const bool ids = ctx.options.contains("--ids");
  if (ctx.options.contains("--id")) Wrong("--id — одно сверло; для многих задайте --all или --ids без --id");
  if (all && ids) Wrong("задайте что-то одно: --all или --ids");
  if (!all && !ids) Wrong("--format — для многих сверл: задайте --all или --ids");
  const QString out = Option(ctx, "-o");
  if (out.isEmpty()) Wrong("не задан -o ПАПКА/");
  // A folder that does not exist yet needs the trailing slash; without it the name could as well
  // be meant as a file.
  if (!(out.endsWith('/') || out.endsWith(QDir::separator()) || QFileInfo(out).isDir()))
    Wrong("-o «" + out + "»: для многих сверл нужна папка (-o ПАПКА/)");
  const ModelFormat format = FormatOfName(Option(ctx, "--format", QStringLiteral("step")));
  const double deflection = DeflectionOption(ctx);
  if (deflection > 0 && format != ModelFormat::Stl) Wrong("--stl-deflection — только для --format stl");
  const double dpi = DpiOption(ctx, format);
  DrillSelection selection;
  selection.all = all;
  if (ids) {
    try {
      selection.ranges = ParseIdRanges(Option(ctx, "--ids").toStdString());
    } catch (const std::invalid_argument& e) {
      Wrong("--ids " + QString::fromUtf8(e.what()));
    }
  }
  if (!model::ModelsAvailable()) Wrong(model::kModelsOnLinux);

  const std::unique_ptr<Catalogue> catalogue = OpenCatalogue(ctx, true);
  std::vector<FailedDrawing> failed;
  const auto drills = ReadDrills(*catalogue, selection, failed);
  if (!QDir().mkpath(out)) Wrong("Не удалось создать папку «" + QDir::toNativeSeparators(out) + "»");
  // names is built from this list in the order of drills, so one index serves both in the workers
  // and in the report.
  std::vector<BatchDrill> named;
  for (const auto& d : drills) named.push_back(d.first);
  const std::vector<QString> names = DrawingFileNames(named);

  // Each worker takes the next drill; the results come back to this thread,
  // which reports them as they finish.
  struct Done {
    // Index into drills and names; an empty error means the file was written.
    std::size_t index;
    std::string error;
  };
  // Guards finished, the one plain container that both sides change. The drills and names are only
  // read once the workers run, and the two flags below are atomic.
  std::mutex m;
  std::condition_variable cv;
  std::vector<Done> finished;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopping{false};
  // hardware_concurrency may return 0, hence the lower bound of one. Three drills on eight cores
  // get three threads; no drills still get one, which finds nothing to take and ends.
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(drills.size(), 1)));
  const QDir folder(out);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      // The stop flag is tested before the counter moves, so a stopped worker claims no drill it
      // will not finish. Each claimed index yields exactly one Done, which the waiting loop below
      // counts on. The counter itself runs past the end, as each worker finds the list used up.
      for (std::size_t i; !stopping && (i = next++) < drills.size();) {
        Done d{i, {}};
        // An exception that left the thread function would terminate the whole program; here it
        // fails one drill and the worker goes on.
        try {
          WriteModel(drills[i].second, format, deflection,
                     folder.filePath(names[i] + "." + ExtensionOf(format)), dpi);
        } catch (const std::exception& e) {
          d.error = e.what();
        }
        std::lock_guard<std::mutex> lock(m);
        finished.push_back(std::move(d));
        cv.notify_one();
      }
    });

  BatchStop stop;
  ProgressBar bar(QStringLiteral("Модели"));
  std::size_t done = 0, written = 0;
  // Runs on the calling thread only, so the counters and failed need no lock. The bar is cleared
  // before a line is reported and drawn again after the batch.
  const auto take = [&](std::vector<Done>& batch) {
    for (const Done& d : batch) {
      ++done;
      if (d.error.empty()) {
        ++written;
        bar.clear();
        stop.report(QString::number(drills[d.index].first.id) + '\t' +
                    QDir::toNativeSeparators(folder.filePath(names[d.index] + "." + ExtensionOf(format))));
      } else {
        failed.push_back({drills[d.index].first, d.error});
      }
    }
    bar.show(done, drills.size());
  };
  bar.show(0, drills.size());
  // A stop lets the drills in hand finish and starts no other.
  while (done < (stopping ? std::min(next.load(), drills.size()) : drills.size())) {
    std::vector<Done> batch;
    {
      std::unique_lock<std::mutex> lock(m);
      // The 200 ms limit lets a stop request be noticed even while no drill finishes.
      cv.wait_for(lock, std::chrono::milliseconds(200), [&] { return !finished.empty(); });
      // Swapping empties finished under the lock, and the printing happens after it is released,
      // so workers do not wait for the terminal.
      batch.swap(finished);
    }
    take(batch);
    if (stop.requested()) stopping = true;
  }
  // A worker may pass the stop test and claim a drill just after the loop above last read the
  // counter. Joining first lets it finish, and the take that follows counts its result; with no
  // worker left, finished is read without the lock.
  for (std::thread& w : workers) w.join();
  take(finished);
  bar.clear();

  QString err;
  for (FailedDrawing f : failed) {
    // Done on a copy, so that control characters in a stored designation are not sent to the
    // terminal.
    f.drill.designation = QString::fromStdString(VisibleText(f.drill.designation.toStdString()));
    err += FailedDrawingText(f) + '\n';
  }
  const QString stoppedBy = stopping ? QStringLiteral("Остановлено, %1: ").arg(stop.reason()) : QString();
  err += stoppedBy + QStringLiteral("Моделей в папке «%1»: %2%3 (потоков: %4)%5\n")
                         .arg(QDir::toNativeSeparators(out))
                         .arg(written)
                         .arg(stopping ? QStringLiteral(" из %1").arg(drills.size()) : QString())
                         .arg(threads)
                         .arg(failed.empty() ? QString() : QStringLiteral("; не удалось: %1").arg(failed.size()));
  Err(err);
  // A stopped run returns the stop's own status even when drills failed; otherwise one failure is
  // enough for status 1.
  if (stopping) return stop.status();
  return failed.empty() ? 0 : 1;
}

// --format alone also leads to ModelMany, which then asks for --all or --ids.
int Model(Context& ctx) {
  if (Flag(ctx, "--all") || ctx.options.contains("--ids") || ctx.options.contains("--format")) return ModelMany(ctx);
  return ModelOne(ctx);
}

const CommandRegistration registration(
    "model",
    "model --id N -o ФАЙЛ.step|.stl|.png [--stl-deflection ММ] [--dpi 150]\n"
    "                                     трёхмерная модель сверла N (STEP AP214 или STL) и его масса "
    "по модели;\n"
    "                                     --stl-deflection: наибольшее отклонение треугольников STL от "
    "тела, мм;\n"
    "                                     .png: рисунок модели (изометрия и вид по оси) на листе A4 с "
    "разрешением --dpi\n"
    "  model --all|--ids 1-50,77 -o ПАПКА/ [--format step|stl] [--stl-deflection ММ]\n"
    "                                     модели сверл в папку, файл на сверло, на всех ядрах",
    {"--id=", "-o=", "--stl-deflection=", "--all", "--ids=", "--format=", "--dpi="}, Model);

}  // namespace

// For show: the mass line of drill `drill`, or why there is none.
QString ModelMassLine(const DrillForDrawing& drill) {
  model::SolidOutcome o = model::BuildDrillSolid(geometry::BuildDrillGeometry(drill.sizes));
  // A refused solid becomes the text of the line, so show can still print the sizes; an exception
  // passes through to its caller.
  if (!o.solid) return "масса по модели=нет: " + QString::fromStdString(OneLine(o.refusal));
  return MassLine(*o.solid, drill.texts);
}

}  // namespace virdal::cli
