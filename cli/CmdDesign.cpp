// design: computes a drill for a hole and stores it in the catalogue; with
// --from, a drill for every hole of a CSV table.

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Catalogue.h"
#include "BatchStop.h"
#include "Command.h"
#include "DesignBatch.h"
#include "DesignDrill.h"
#include "GeometryWarning.h"
#include "Progress.h"
#include "Sizes.h"

namespace virdal::cli {
namespace {

// Every row of the table, read as a stream; prints a line for each drill as
// soon as it is stored (the file's line, id, designation), each refused line
// as it is met, and a summary. A signal or a closed stdout stops the batch
// after the row in hand.
int DesignFromFile(Context& ctx) {
  const QString from = Option(ctx, "--from");
  const bool dryRun = Flag(ctx, "--dry-run");
  const bool reuse = Flag(ctx, "--reuse");
  if (from.isEmpty()) throw std::runtime_error("--dry-run проверяет файл: нужен --from ФАЙЛ.csv");
  if (ctx.options.contains("--diameter") || ctx.options.contains("--depth"))
    throw std::runtime_error("--from вместо --diameter и --depth: задайте что-то одно");
  if (dryRun && reuse)
    throw std::runtime_error("--reuse не нужен с --dry-run: проверка не открывает каталог");
  HoleTableReader reader(from);
  // A named file is counted first (and refused whole when it is too long);
  // a pipe is designed as it comes, its length unknown.
  const std::size_t total = reader.regularFile() && from != "-" ? CountHoleTable(from) : 0;
  BatchStop stop;
  reader.setStop([&] { return stop.requested(); });
  const std::unique_ptr<Catalogue> catalogue = dryRun ? nullptr : OpenCatalogue(ctx);

  ProgressBar bar(dryRun ? QStringLiteral("Проверка") : QStringLiteral("Проектирование"));
  DesignRowsEvents events;
  events.designed = [&](int line, const DesignedDrill& drill, bool reused) {
    bar.clear();
    stop.report(QString::number(line) + '\t' + QString::number(drill.id) + '\t' + drill.designation +
                (reused ? QStringLiteral("\tвзято из каталога") : QString()));
  };
  const auto tell = [&](const RefusedLine& r) {
    bar.clear();
    Err(QStringLiteral("строка %1: %2\n").arg(r.line).arg(QString::fromStdString(r.reason)));
  };
  events.refused = tell;
  events.warned = tell;
  events.progress = [&](std::size_t done, std::size_t all) {
    bar.show(done, all);
    return !stop.requested();
  };
  const DesignRowsCounts counts =
      DesignRows(catalogue.get(), [&](HoleItem& item) { return reader.next(item); }, total, reuse, events);
  bar.clear();
  const bool stopped = counts.cancelled || (stop.requested() && !counts.stopped);
  if (counts.lines == 0 && !stopped)
    throw std::runtime_error(("В файле «" + (from == "-" ? QStringLiteral("стандартный ввод") : from) +
                              "» нет ни одной строки с размерами отверстия (диаметр;глубина)")
                                 .toStdString());

  const QString ofTotal = total ? QStringLiteral(" из %1").arg(total) : QStringLiteral(" (остальные не прочитаны)");
  QString summary;
  if (stopped) summary = QStringLiteral("Остановлено, %1: ").arg(stop.reason());
  if (dryRun) {
    summary += QStringLiteral("Проверено строк: %1%2; можно спроектировать: %3; отказано: %4. Каталог не изменён.\n")
                   .arg(counts.lines)
                   .arg(stopped ? ofTotal : QString())
                   .arg(counts.accepted)
                   .arg(counts.refused);
  } else {
    if (stopped) summary += QStringLiteral("обработано строк %1%2; ").arg(counts.lines).arg(ofTotal);
    summary += QStringLiteral("Спроектировано сверл: %1").arg(counts.designed);
    if (reuse) summary += QStringLiteral("; взято из каталога: %1").arg(counts.reused);
    summary += QStringLiteral("; отказано строк: %1").arg(counts.refused);
    if (counts.stopped)
      summary += total ? QStringLiteral("; каталог отказал, не обработано строк: %1").arg(total - counts.lines)
                       : QStringLiteral("; каталог отказал, остальные строки не обработаны");
    summary += '\n';
  }
  Err(summary);
  if (stopped) return stop.status();
  return counts.refused == 0 && !counts.stopped ? 0 : 1;
}

int Design(Context& ctx) {
  if (ctx.options.contains("--from") || Flag(ctx, "--dry-run")) {
    return DesignFromFile(ctx);
  }
  const QString diameter = Option(ctx, "--diameter").trimmed();
  const QString depth = Option(ctx, "--depth").trimmed();
  if (diameter.isEmpty()) throw std::runtime_error("не задан --diameter (диаметр отверстия, мм)");
  if (depth.isEmpty()) throw std::runtime_error("не задан --depth (глубина отверстия, мм)");
  // Sizes no drill can have are refused before a catalogue is opened (or made).
  const double d = ReadHoleSize(diameter.toStdString(), kDiameterField, DecimalPoint::Accepted);
  const double h = ReadHoleSize(depth.toStdString(), kDepthField, DecimalPoint::Accepted);
  // Outside the drawings' range the drill is still designed, with a warning.
  if (const auto warning = HoleRangeWarning(d, h)) Err("virdal-cli: " + QString::fromStdString(*warning) + "\n");
  // So is a drill whose sizes make a part that cannot exist as drawn.
  if (const auto warning = GeometryWarning(d, h)) Err("virdal-cli: " + QString::fromStdString(*warning) + "\n");
  const std::unique_ptr<Catalogue> catalogue = OpenCatalogue(ctx);
  DesignedDrill drill;
  const std::optional<DesignedDrill> stored =
      Flag(ctx, "--reuse") ? FindDesignedDrill(*catalogue, d, h) : std::nullopt;
  if (stored) {
    drill = *stored;
    Err(QStringLiteral("Сверло с такими размерами уже есть в каталоге (id=%1): новое не сохранено\n")
            .arg(drill.id));
  } else {
    drill = DesignDrill(*catalogue, d, h);
  }
  const std::array<QString, 14> texts = catalogue->sizeTexts(drill.id);
  QString out = "id=" + QString::number(drill.id) + "\ndesignation=" + drill.designation + "\n";
  for (int i = 0; i < 14; ++i) out += QString::fromUtf8(kSizeNames[i]) + "=" + texts[i] + "\n";
  Out(out);
  return 0;
}

const CommandRegistration registration(
    "design",
    "design --diameter D --depth H [--reuse]\n"
    "                                     сохранить новое сверло для отверстия; --reuse: сверло\n"
    "                                     с теми же размерами, если оно уже есть, вместо нового\n"
    "  design --from ФАЙЛ.csv|- [--reuse] [--dry-run]\n"
    "                                     сверла для всех отверстий таблицы (диаметр;глубина;\n"
    "                                     - : стандартный ввод); строка отчёта о каждом сверле\n"
    "                                     сразу после его сохранения; Ctrl+C — остановка после\n"
    "                                     текущего сверла; --reuse: сверло с теми же размерами,\n"
    "                                     уже сохранённое, берётся вместо нового (повтор прерванного\n"
    "                                     пакета ничего не удваивает, две одинаковые строки — одно\n"
    "                                     сверло); строка не длиннее 4096 байт, в файле не больше\n"
    "                                     1000000 строк; --dry-run: только проверить",
    {"--diameter=", "--depth=", "--from=", "--dry-run", "--reuse"}, Design);

}  // namespace
}  // namespace virdal::cli
