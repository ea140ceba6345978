#include "app/DrawBatch.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "app/DrawDrill.h"
#include "app/DrillModel.h"
#include "drawing/DrawingScript.h"
#include "cad/Dxf.h"
#include "acad/EngineLink.h"
#include "cad/Interpreter.h"
#include "sizing/NumberText.h"
#include "common/OutputTarget.h"
#include "cad/render/PdfAlbum.h"
#include "cad/render/Pictures.h"
#include "common/SystemError.h"
#include "cad/Template.h"
#include "common/WriteFile.h"
#include "common/UsableCpus.h"

namespace virdal {

// --- the selection ----------------------------------------------------------

std::vector<IdRange> ParseIdRanges(std::string_view text) {
  std::vector<IdRange> ranges;
  const auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  };
  const auto wrong = [](std::string_view item, const char* why) {
    return std::invalid_argument("«" + std::string(item) + "»: " + why +
                                 " (нужны id сверл и диапазоны через запятую, например 1-50,77)");
  };
  const auto id = [&](std::string_view item, std::string_view s) {
    s = trim(s);
    int v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec == std::errc::result_out_of_range) throw wrong(item, "не id сверла");
    if (ec != std::errc() || p != s.data() + s.size() || s.front() == '-' || s.front() == '+')
      throw wrong(item, "не id сверла");
    if (v < 1) throw wrong(item, "id сверла — целое число от 1");
    return v;
  };
  std::size_t pos = 0;
  for (;;) {
    const std::size_t comma = text.find(',', pos);
    const std::string_view item = trim(text.substr(pos, comma == std::string_view::npos ? comma : comma - pos));
    if (item.empty()) throw wrong(item, "пустой элемент списка");
    const std::size_t dash = item.find('-', 1);
    IdRange r;
    if (dash == std::string_view::npos) {
      r.first = r.last = id(item, item);
    } else {
      r.first = id(item, item.substr(0, dash));
      r.last = id(item, item.substr(dash + 1));
      if (r.first > r.last) throw wrong(item, "начало диапазона больше конца");
    }
    ranges.push_back(r);
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return ranges;
}

QString FailedDrawingText(const FailedDrawing& f) {
  QString who;
  if (f.drill.id > 0) who = "id=" + QString::number(f.drill.id);
  if (!f.drill.designation.isEmpty()) who += (who.isEmpty() ? "«" : " «") + f.drill.designation + "»";
  QString reason = QString::fromStdString(f.reason);
  // The catalogue's own messages name the drill already.
  const QString named = "Сверло id=" + QString::number(f.drill.id) + ": ";
  if (reason.startsWith(named)) reason = reason.mid(named.size());
  return (who.isEmpty() ? QString() : who + ": ") + reason;
}

// --- file names -------------------------------------------------------------

namespace {

bool ReservedDeviceName(const QString& stem) {
  const QString u = stem.trimmed().toUpper();
  static const char* const names[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* n : names)
    if (u == QLatin1String(n)) return true;
  if (u.size() == 4 && (u.startsWith(QLatin1String("COM")) || u.startsWith(QLatin1String("LPT"))) &&
      u[3] >= QLatin1Char('0') && u[3] <= QLatin1Char('9'))
    return true;
  // COM¹ … LPT³, which Windows also keeps for devices.
  if (u.size() == 4 && (u.startsWith(QLatin1String("COM")) || u.startsWith(QLatin1String("LPT"))) &&
      (u[3] == QChar(0x00B9) || u[3] == QChar(0x00B2) || u[3] == QChar(0x00B3)))
    return true;
  return false;
}

constexpr int kMaxNameBytes = 150;

}  // namespace

QString SafeFileName(const QString& designation) {
  QString s;
  s.reserve(designation.size());
  for (const QChar c : designation) {
    const char16_t u = c.unicode();
    const bool control = u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
    const bool refused = u == '/' || u == '\\' || u == ':' || u == '*' || u == '?' || u == '"' ||
                         u == '<' || u == '>' || u == '|';
    s += (control || refused) ? QChar('_') : c;
  }
  // ".." anywhere and dots at the start (hidden files, the folders . and ..).
  QString out;
  for (qsizetype i = 0; i < s.size();) {
    if (s[i] == '.' && (i == 0 || (i + 1 < s.size() && s[i + 1] == '.'))) {
      while (i < s.size() && s[i] == '.') ++i;
      out += '_';
    } else {
      out += s[i++];
    }
  }
  // Windows drops trailing dots and blanks; blanks at the start only confuse.
  while (!out.isEmpty() && (out.back() == '.' || out.back().isSpace())) out.chop(1);
  while (!out.isEmpty() && out.front().isSpace()) out.remove(0, 1);
  // At most kMaxNameBytes of UTF-8, cut between characters.
  while (out.toUtf8().size() > kMaxNameBytes) {
    out.chop(out.size() >= 2 && out.back().isLowSurrogate() ? 2 : 1);
    while (!out.isEmpty() && (out.back() == '.' || out.back().isSpace())) out.chop(1);
  }
  // A device name stays one even with an extension: CON.dxf is the console.
  const qsizetype dot = out.indexOf('.');
  if (ReservedDeviceName(dot < 0 ? out : out.left(dot))) out.insert(dot < 0 ? out.size() : dot, '_');
  return out;
}

std::vector<QString> DrawingFileNames(const std::vector<BatchDrill>& drills) {
  std::vector<QString> names;
  names.reserve(drills.size());
  for (const BatchDrill& d : drills) names.push_back(SafeFileName(d.designation));
  std::vector<bool> suffixed(drills.size(), false);
  const auto withId = [&](std::size_t i) {
    const QString id = QStringLiteral("id") + QString::number(drills[i].id);
    names[i] = names[i].isEmpty() ? id : names[i] + '-' + id;
  };
  for (std::size_t i = 0; i < drills.size(); ++i)
    if (names[i].isEmpty()) {
      withId(i);
      suffixed[i] = true;
    }
  // Names shared by two drills get their ids, all of them.
  std::map<QString, std::vector<std::size_t>> byName;
  for (std::size_t i = 0; i < names.size(); ++i) byName[names[i].toCaseFolded()].push_back(i);
  for (const auto& [name, users] : byName)
    if (users.size() > 1)
      for (const std::size_t i : users)
        if (!suffixed[i]) withId(i);
  // A name made so may still meet another drill's own («X» with id 4 and a
  // designation «X-id4»): the later one gets its id too, then a number.
  std::set<QString> used;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (used.count(names[i].toCaseFolded())) withId(i);
    const QString base = names[i];
    for (int k = 2; !used.insert(names[i].toCaseFolded()).second; ++k) names[i] = base + '-' + QString::number(k);
  }
  return names;
}

DrawingFormat ParseDrawingFormat(const QString& text) {
  const QString t = text.trimmed().toLower();
  if (t == QLatin1String("dxf")) return DrawingFormat::Dxf;
  if (t == QLatin1String("pdf")) return DrawingFormat::Pdf;
  if (t == QLatin1String("svg")) return DrawingFormat::Svg;
  if (t == QLatin1String("png")) return DrawingFormat::Png;
  throw std::invalid_argument(("формат «" + text + "» не поддерживается: dxf, pdf, svg или png").toStdString());
}

QString Extension(DrawingFormat format) {
  switch (format) {
    case DrawingFormat::Dxf: return QStringLiteral("dxf");
    case DrawingFormat::Pdf: return QStringLiteral("pdf");
    case DrawingFormat::Svg: return QStringLiteral("svg");
    case DrawingFormat::Png: return QStringLiteral("png");
    case DrawingFormat::Step: return QStringLiteral("step");
    case DrawingFormat::Stl: return QStringLiteral("stl");
  }
  return QStringLiteral("dxf");
}

// --- the batch --------------------------------------------------------------

namespace {

struct Job {
  BatchDrill drill;
  DrillForDrawing data;
  QString file;
  std::size_t position = 0;  // in the selection, for the order of failures
};

struct Outcome {
  bool ok = false;
  std::string error;
  // A drill's file of a folder, written whole and then completed (on the
  // disk), waiting to be put in place under its name.
  std::optional<PendingFile> file;
  // A part of an album: the pages of some drills, and the drills of the
  // part that failed (job index, reason).
  QByteArray pages;
  std::vector<std::size_t> paged;
  std::vector<std::pair<std::size_t, std::string>> failed;
};

// The most drills a worker draws into one part of an album.
constexpr std::size_t kPagesPerPart = 8;

// The most files of a folder a worker writes before it puts them on the
// disk together: written all, then synced one after the other, so that the
// disk takes them in one go rather than a sync a file.
constexpr std::size_t kFilesPerSync = 16;

// The most workers an album takes by itself (see DrawAlbum).
constexpr unsigned kAlbumWorkers = 8;

struct Failure {
  std::size_t position;
  FailedDrawing failed;
};

QString DesignationOfListText(const QString& text) {
  const qsizetype gap = text.indexOf(QLatin1String("  "));
  return gap < 0 ? text : text.left(gap);
}

// Reads the drills of the selection from the catalogue, on this thread.
std::vector<Job> ReadSelection(Catalogue& catalogue, const DrillSelection& selection,
                               std::vector<Failure>& failures, const BatchProgress& progress,
                               bool& cancelled) {
  const std::vector<DrillListEntry> list = catalogue.drillList();
  std::map<int, QString> listed;  // id → designation, as the drill list shows it
  std::vector<BatchDrill> wanted;
  std::vector<std::size_t> positions;
  std::set<int> seen;
  std::size_t position = 0;
  const auto want = [&](int id, const QString& designation) {
    if (seen.insert(id).second) {
      wanted.push_back({id, designation});
      positions.push_back(position++);
    }
  };
  for (const DrillListEntry& e : list) {
    bool ok = false;
    const int id = e.idText.toInt(&ok);
    if (ok && !listed.count(id)) listed[id] = DesignationOfListText(e.text);
    if (!selection.all) continue;
    if (ok)
      want(id, listed[id]);
    else
      failures.push_back({position++, {{0, DesignationOfListText(e.text)},
                                       "у строки каталога нет id сверла: чертёж не сделать"}});
  }
  if (selection.all && list.empty()) throw DrawBatchError("В каталоге нет ни одного сверла");
  if (!selection.all) {
    for (const IdRange& r : selection.ranges) {
      if (r.first == r.last) {  // asked for by its id: tried even when not listed
        const auto it = listed.find(r.first);
        want(r.first, it == listed.end() ? QString() : it->second);
        continue;
      }
      auto it = listed.lower_bound(r.first);
      if (it == listed.end() || it->first > r.last) {
        failures.push_back({position++, {{0, {}},
                                         "в каталоге нет сверл с id от " + std::to_string(r.first) +
                                             " до " + std::to_string(r.last)}});
        continue;
      }
      for (; it != listed.end() && it->first <= r.last; ++it) want(it->first, it->second);
    }
  }

  std::vector<Job> jobs;
  jobs.reserve(wanted.size());
  constexpr std::size_t kChunk = 512;
  for (std::size_t from = 0; from < wanted.size(); from += kChunk) {
    // A long read stays cancellable, and so does a batch stopped before its
    // first drill: nothing is drawn yet.
    if (progress && !progress(0, wanted.size())) {
      cancelled = true;
      return {};
    }
    std::vector<int> chunk;
    for (std::size_t i = from; i < std::min(wanted.size(), from + kChunk); ++i) chunk.push_back(wanted[i].id);
    std::vector<DrillRead> read = catalogue.loadDrillsForDrawing(chunk);
    for (std::size_t k = 0; k < read.size(); ++k) {
      const std::size_t i = from + k;
      if (!read[k].error.empty()) {
        failures.push_back({positions[i], {wanted[i], std::move(read[k].error)}});
        continue;
      }
      Job job;
      job.data = std::move(read[k].drill);
      job.drill = {wanted[i].id, QString::fromStdString(job.data.texts.обозначение_детали)};
      job.position = positions[i];
      jobs.push_back(std::move(job));
    }
  }
  return jobs;
}

cad::Drawing ReadTemplate(const DrawBatchOptions& options) {
  try {
    return cad::OpenTemplate(options.templateFile.empty() ? EngineLink::EngineTemplateFor(TemplatePath())
                                                          : options.templateFile);
  } catch (const std::exception& e) {
    throw DrawBatchError(e.what());
  }
}

// The batch's template, and whether it is the one the layout checks its
// sheets on (the shipped template is): then a fitted drawing is taken from
// the layout's own run of its script instead of running the script again.
struct BatchTemplate {
  cad::Drawing drawing;
  bool isCheckTemplate = false;
};

BatchTemplate ReadBatchTemplate(const DrawBatchOptions& options) {
  BatchTemplate t{ReadTemplate(options)};
  t.isCheckTemplate = !options.script && cad::DxfText(t.drawing) == cad::DxfText(CheckTemplate());
  return t;
}

cad::Drawing DrawingOf(const DrawBatchOptions& options, const BatchTemplate& base, const DrillForDrawing& drill) {
  if (options.script) {
    cad::Drawing drawing = base.drawing;
    cad::RunScript(drawing, options.script(drill));
    return drawing;
  }
  ChosenDrawing chosen = BuildChosenDrawing(drill.sizes, drill.texts, kPlainDecimalSeparator, options.layout);
  if (base.isCheckTemplate) return TakeDrawingOnCheckTemplate(chosen);
  cad::Drawing drawing = base.drawing;
  cad::RunScript(drawing, chosen.script);
  return drawing;
}

// On Windows, PDFs made on several Qt threads of one process fault in most
// batches (memory damaged inside Qt's PDF writer, even when one document is
// written at a time), and PNGs painted so fault now and then (damaged memory
// in Qt's raster painter); made on one thread they do not: there the
// pictures Qt Gui paints, PDF and PNG, are drawn on one thread. DXF and SVG
// stay parallel.
#if defined(_WIN32)
constexpr bool kQtPicturesOnOneThread = true;
#else
constexpr bool kQtPicturesOnOneThread = false;
#endif

unsigned ThreadsFor(const DrawBatchOptions& options, std::size_t jobs, bool qtPicture) {
  if (qtPicture && kQtPicturesOnOneThread) return 1;
  unsigned n = options.threads ? options.threads : UsableCpuCount();
  if (n == 0) n = 1;
  return static_cast<unsigned>(std::min<std::size_t>(n, std::max<std::size_t>(jobs, 1)));
}

// Runs `work` on items 0 … count-1 on `threads` worker threads; `done` and
// the progress are called on this thread as the items finish. The progress
// counts drills: `drills[i]` of them in item i (one each when empty). With
// `window`, no worker runs further ahead than that many items past
// `*inOrder` (the items `done` has taken in order), so that finished items
// waiting for an earlier one stay few.
//
// The workers are QThreads: the renderer uses Qt Gui on them (painters,
// fonts, images), and Qt must own a thread that holds Qt's per-thread data.
// On Windows Qt ends a thread it did not start from a watcher thread of its
// own, which frees that data (FreeType faces among it) off the thread and
// while other threads use it; a QThread frees it on the thread itself.
//
// With `settle`, a worker keeps up to `group` of its finished items and hands
// them to `settle` together, on its own thread, before they go to `done`:
// when the group is full, when there is no item for it to take, and before it
// stops.
class WorkerPool {
 public:
  using Work = std::function<void(std::size_t index, Outcome&)>;
  using Done = std::function<void(std::size_t index, Outcome&)>;
  using Held = std::vector<std::pair<std::size_t, Outcome>>;
  using Settle = std::function<void(Held&)>;

  WorkerPool(std::size_t count, unsigned threads, Work work, Settle settle = {}, std::size_t group = 1)
      : count_(count), work_(std::move(work)), settle_(std::move(settle)), group_(std::max<std::size_t>(group, 1)),
        limit_(count) {
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
      threads_.emplace_back(QThread::create([this] { run(); }));
      threads_.back()->start();
      // A thread the system would not make is neither running nor done.
      if (!threads_.back()->isRunning() && !threads_.back()->isFinished()) threads_.pop_back();
    }
    if (threads_.empty() && count_ > 0) throw DrawBatchError("Не удалось запустить потоки рисования");
  }
  ~WorkerPool() { stopAndJoin(); }

  // Returns false when the progress asked to stop.
  bool drive(const Done& done, const BatchProgress& progress, const std::vector<std::size_t>& drills,
             std::size_t window = 0, const std::size_t* inOrder = nullptr) {
    std::size_t total = drills.empty() ? count_ : 0;
    for (const std::size_t d : drills) total += d;
    std::size_t handled = 0, drawn = 0;
    while (handled < count_) {
      std::deque<std::pair<std::size_t, Outcome>> ready;
      {
        std::unique_lock lock(mutex_);
        if (window) limit_ = std::min(count_, *inOrder + window);
        workers_.notify_all();
        finishedCv_.wait(lock, [&] { return !finished_.empty(); });
        ready.swap(finished_);
      }
      for (auto& [index, outcome] : ready) {
        done(index, outcome);
        drawn += drills.empty() ? 1 : drills[index];
      }
      handled += ready.size();
      if (progress && !progress(drawn, total) && handled < count_) {
        stopAndJoin();
        // What the workers finished meanwhile is done all the same.
        for (auto& [index, outcome] : finished_) done(index, outcome);
        finished_.clear();
        return false;
      }
    }
    return true;
  }

  void stopAndJoin() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    workers_.notify_all();
    for (const std::unique_ptr<QThread>& t : threads_) t->wait();
  }

 private:
  void run() {
    Held held;
    for (;;) {
      std::size_t i = 0;
      bool take = false;
      {
        std::unique_lock lock(mutex_);
        if (held.empty()) {
          workers_.wait(lock, [&] { return stop_ || next_ >= count_ || next_ < limit_; });
          if (stop_ || next_ >= count_) return;
        }
        take = !stop_ && next_ < count_ && next_ < limit_;
        if (take) i = next_++;
      }
      if (!take) {
        post(held);
        continue;
      }
      Outcome outcome;
      try {
        work_(i, outcome);
        outcome.ok = true;
      } catch (const std::exception& e) {
        outcome.error = e.what();
      } catch (...) {
        outcome.error = "неизвестная ошибка";
      }
      held.emplace_back(i, std::move(outcome));
      if (!settle_ || held.size() >= group_) post(held);
    }
  }

  void post(Held& held) {
    if (settle_) {
      try {
        settle_(held);
      } catch (const std::exception& e) {
        for (auto& [index, outcome] : held)
          if (outcome.ok) outcome = Outcome{false, e.what(), std::nullopt};
      }
    }
    {
      std::lock_guard lock(mutex_);
      for (auto& item : held) finished_.push_back(std::move(item));
    }
    held.clear();
    finishedCv_.notify_one();
  }

  std::size_t count_;
  Work work_;
  Settle settle_;
  std::size_t group_;
  std::mutex mutex_;
  std::condition_variable workers_, finishedCv_;
  std::size_t next_ = 0;
  std::size_t limit_;
  bool stop_ = false;
  std::deque<std::pair<std::size_t, Outcome>> finished_;
  std::vector<std::unique_ptr<QThread>> threads_;
};

void Finish(DrawBatchResult& result, std::vector<Failure>& failures) {
  std::stable_sort(failures.begin(), failures.end(),
                   [](const Failure& a, const Failure& b) { return a.position < b.position; });
  for (Failure& f : failures) result.failed.push_back(std::move(f.failed));
}

}  // namespace

DrawBatchResult DrawToFolder(Catalogue& catalogue, const DrillSelection& selection,
                             const QString& folder, const DrawBatchOptions& options,
                             const BatchProgress& progress) {
  DrawBatchResult result;
  std::vector<Failure> failures;
  std::vector<Job> jobs = ReadSelection(catalogue, selection, failures, progress, result.cancelled);
  if (result.cancelled || jobs.empty()) {
    Finish(result, failures);
    return result;
  }

  // Models need no template.
  const BatchTemplate base = IsModelFormat(options.format) ? BatchTemplate{} : ReadBatchTemplate(options);
  const QFileInfo info(folder);
  if (info.exists() && !info.isDir())
    throw DrawBatchError(("«" + QDir::toNativeSeparators(folder) + "» — файл, а не папка для чертежей")
                             .toStdString());
  const QDir dir(info.absoluteFilePath());
  if (!QDir().mkpath(dir.absolutePath()))
    throw DrawBatchError(("Не удалось создать папку «" + QDir::toNativeSeparators(folder) + "»").toStdString());
  // Temporary files of earlier batches that were killed midway.
  RemoveStaleTemporaryFiles(dir.absolutePath().toStdString());
  {
    QTemporaryFile probe(dir.filePath(QStringLiteral(".virdal-XXXXXX")));
    if (!probe.open())
      throw DrawBatchError(("В папку «" + QDir::toNativeSeparators(folder) +
                            "» нельзя записать: " + QString::fromStdString(SystemErrorText(errno)))
                               .toStdString());
  }

  std::vector<BatchDrill> drills;
  for (const Job& j : jobs) drills.push_back(j.drill);
  const std::vector<QString> names = DrawingFileNames(drills);
  const QString ext = Extension(options.format);
  for (std::size_t i = 0; i < jobs.size(); ++i) jobs[i].file = dir.filePath(names[i] + '.' + ext);

  result.threads = ThreadsFor(options, jobs.size(),
                              options.format == DrawingFormat::Pdf || options.format == DrawingFormat::Png);
  std::vector<std::optional<Outcome>> outcomes(jobs.size());
  // Each file is written whole into its temporary file by a worker, synced
  // with the rest of the worker's group, and only then renamed to its name,
  // here, just before it is reported: a crash leaves no part of a file
  // under a drill's name, and a file reported is in place.
  const auto work = [&](std::size_t i, Outcome& out) {
    const Job& job = jobs[i];
    // The name holds no separator; the file lands in the folder itself.
    if (QFileInfo(job.file).absolutePath() != dir.absolutePath())
      throw std::runtime_error("имя файла выходит из папки");
    const std::string path = job.file.toStdString();
    if (IsModelFormat(options.format)) {
      const DrillModel model = MakeDrillModel(job.data.sizes, job.data.texts);
      const std::optional<ModelFileFormat> format = ModelFormatOf(path);
      if (!format) throw std::runtime_error("имя файла модели без расширения .step или .stl");
      if (!model.solid) throw std::runtime_error(model.refusal.empty() ? "Модели сверла нет" : model.refusal);
      const std::string bytes = model.solid->FileBytes(*format);
      out.file.emplace(path);
      out.file->write(bytes);
      return;
    }
    const cad::Drawing drawing = DrawingOf(options, base, job.data);
    if (options.format == DrawingFormat::Dxf) {
      const std::string text = cad::DxfText(drawing);
      out.file.emplace(path);
      out.file->write(text);
    } else {
      const QByteArray bytes = render::RenderedBytes(drawing, job.file, options.dpi);
      out.file.emplace(path);
      out.file->write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
  };
  const auto settle = [](WorkerPool::Held& held) {
    for (auto& [index, outcome] : held) {
      if (!outcome.ok || !outcome.file) continue;
      try {
        outcome.file->complete();
      } catch (const std::exception& e) {
        outcome = Outcome{false, e.what(), std::nullopt};
      }
    }
  };
  WorkerPool pool(jobs.size(), result.threads, work, settle, kFilesPerSync);
  const auto done = [&](std::size_t i, Outcome& o) {
    if (o.ok && o.file) {
      try {
        o.file->putInPlace();
      } catch (const std::exception& e) {
        o = Outcome{false, e.what(), std::nullopt};
      }
    }
    o.file.reset();
    outcomes[i] = std::move(o);
    if (outcomes[i]->ok && options.drawn) options.drawn(jobs[i].drill, jobs[i].file);
  };
  result.cancelled = !pool.drive(done, progress, {});
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!outcomes[i]) continue;  // not started: cancelled
    if (outcomes[i]->ok)
      result.drawn.push_back({jobs[i].drill, jobs[i].file});
    else
      failures.push_back({jobs[i].position, {jobs[i].drill, outcomes[i]->error}});
  }
  Finish(result, failures);
  return result;
}

DrawBatchResult DrawAlbum(Catalogue& catalogue, const DrillSelection& selection, const QString& path,
                          const DrawBatchOptions& options, const BatchProgress& progress) {
  // Refused before a drill is read: the album would replace the catalogue.
  try {
    CheckNotCatalogue(path.toStdString());
  } catch (const FileWriteError& e) {
    throw DrawBatchError(e.what());
  }
  DrawBatchResult result;
  std::vector<Failure> failures;
  std::vector<Job> jobs = ReadSelection(catalogue, selection, failures, progress, result.cancelled);
  if (result.cancelled || jobs.empty()) {
    Finish(result, failures);
    return result;
  }
  const BatchTemplate base = ReadBatchTemplate(options);
  std::optional<render::PdfAlbum> opened;
  try {
    opened.emplace(path);
  } catch (const std::exception& e) {
    throw DrawBatchError(e.what());
  }
  // Temporary files of earlier albums that were killed midway.
  RemoveStaleTemporaryFiles(QFileInfo(path).absolutePath().toStdString());
  render::PdfAlbum& album = *opened;

  // Each worker draws a few drills into one PDF, so that a font is
  // embedded once for them; enough parts remain to keep every core busy.
  // Each worker's PDF writer and fonts cost about 2,5 MB beside the 33 MB of
  // the process: unless told otherwise, an album takes at most
  // kAlbumWorkers of them, so that it stays within 60 MB on any machine.
  DrawBatchOptions albumOptions = options;
  if (!albumOptions.threads) albumOptions.threads = std::min(UsableCpuCount(), kAlbumWorkers);
  const unsigned cores = ThreadsFor(albumOptions, jobs.size(), true);
  const std::size_t per = std::clamp<std::size_t>(jobs.size() / (4 * std::size_t{cores}), 1, kPagesPerPart);
  std::vector<std::size_t> partSize;
  for (std::size_t from = 0; from < jobs.size(); from += per) partSize.push_back(std::min(per, jobs.size() - from));
  result.threads = ThreadsFor(albumOptions, partSize.size(), true);

  std::vector<std::optional<Outcome>> outcomes(partSize.size());
  std::size_t inOrder = 0;  // parts up to here are in the album
  std::vector<std::size_t> paged;
  WorkerPool pool(partSize.size(), result.threads, [&](std::size_t part, Outcome& out) {
    // One drawing at a time: made, drawn as a page, let go.
    std::size_t j = part * per;
    const std::size_t end = part * per + partSize[part];
    out.pages = render::RenderPdfPagesOf([&](cad::Drawing& drawing) {
      for (; j < end; ++j) {
        try {
          drawing = DrawingOf(options, base, jobs[j].data);
          out.paged.push_back(j++);
          return true;
        } catch (const std::exception& e) {
          out.failed.emplace_back(j, e.what());
        }
      }
      return false;
    });
  });
  // The album is written here, part after part in the order of the selection.
  const auto done = [&](std::size_t part, Outcome& o) {
    if (!o.ok)  // the part's pages could not be made
      for (const std::size_t j : o.paged) o.failed.emplace_back(j, o.error);
    if (!o.ok) o.paged.clear();
    outcomes[part] = std::move(o);
    while (inOrder < partSize.size() && outcomes[inOrder]) {
      Outcome& next = *outcomes[inOrder];
      if (!next.paged.empty()) {
        try {
          album.addPages(next.pages);
          paged.insert(paged.end(), next.paged.begin(), next.paged.end());
        } catch (const render::PdfAlbumError& e) {
          for (const std::size_t j : next.paged) next.failed.emplace_back(j, e.what());
        }
      }
      next.pages.clear();
      ++inOrder;
    }
  };
  result.cancelled = !pool.drive(done, progress, partSize, 4 * std::size_t{result.threads}, &inOrder);
  pool.stopAndJoin();
  for (const std::optional<Outcome>& o : outcomes)
    if (o)
      for (const auto& [j, reason] : o->failed) failures.push_back({jobs[j].position, {jobs[j].drill, reason}});
  if (!result.cancelled && album.pageCount() > 0) {
    album.finish(QFileInfo(path).completeBaseName());
    for (const std::size_t j : paged) {
      result.drawn.push_back({jobs[j].drill, path});
      if (options.drawn) options.drawn(jobs[j].drill, path);
    }
  }
  Finish(result, failures);
  return result;
}

}  // namespace virdal
