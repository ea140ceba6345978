// design: computes a drill for a hole and stores it in the catalogue; with
// --from, a drill for every hole of a CSV table.

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Catalogue.h"
#include "Command.h"
#include "DesignBatch.h"
#include "DesignDrill.h"
#include "GeometryWarning.h"
#include "Progress.h"
#include "Sizes.h"

namespace virdal::cli {
namespace {

// Every row of the table; prints a line for each drill designed (the file's
// line, id, designation), the refused lines and a summary.
int DesignFromFile(Context& ctx) {
  const QString from = Option(ctx, "--from");
  const bool dryRun = Flag(ctx, "--dry-run");
  if (from.isEmpty()) throw std::runtime_error("--dry-run проверяет файл: нужен --from ФАЙЛ.csv");
  if (ctx.options.contains("--diameter") || ctx.options.contains("--depth"))
    throw std::runtime_error("--from вместо --diameter и --depth: задайте что-то одно");
  const HoleTable table = ReadHoleTable(from);
  DesignBatchResult result;
  if (dryRun) {
    result = CheckDesignBatch(table);
  } else {
    const std::unique_ptr<Catalogue> catalogue = OpenCatalogue(ctx);
    ProgressBar bar(QStringLiteral("Проектирование"));
    result = DesignBatch(*catalogue, table, [&](std::size_t done, std::size_t total) {
      bar.show(done, total);
      return true;
    });
    bar.clear();
    QString out;
    for (const DesignBatchResult::Designed& d : result.designed)
      out += QString::number(d.line) + '\t' + QString::number(d.drill.id) + '\t' + d.drill.designation + '\n';
    Out(out);
  }
  // Refusals and warnings in the file's line order.
  std::vector<std::pair<int, QString>> lines;
  for (const RefusedLine& r : result.refused) lines.emplace_back(r.line, QString::fromStdString(r.reason));
  for (const RefusedLine& w : result.warned) lines.emplace_back(w.line, QString::fromStdString(w.reason));
  std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QString err;
  for (const auto& [line, text] : lines) err += QStringLiteral("строка %1: %2\n").arg(line).arg(text);
  if (dryRun)
    err += QStringLiteral("Проверено строк: %1; можно спроектировать: %2; отказано: %3. Каталог не изменён.\n")
               .arg(table.lines())
               .arg(result.accepted)
               .arg(result.refused.size());
  else
    err += QStringLiteral("Спроектировано сверл: %1; отказано строк: %2%3\n")
               .arg(result.designed.size())
               .arg(result.refused.size())
               .arg(result.stopped ? QStringLiteral("; каталог отказал, не обработано строк: %1").arg(result.notTried)
                                   : QString());
  Err(err);
  return result.refused.empty() && !result.stopped ? 0 : 1;
}

int Design(Context& ctx) {
  if (ctx.options.contains("--from") || Flag(ctx, "--dry-run")) {
    if (Flag(ctx, "--reuse")) throw std::runtime_error("--reuse — только для одного сверла (--diameter, --depth)");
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
    "  design --from ФАЙЛ.csv [--dry-run]\n"
    "                                     сверла для всех отверстий таблицы (диаметр;глубина); "
    "--dry-run: только проверить",
    {"--diameter=", "--depth=", "--from=", "--dry-run", "--reuse"}, Design);

}  // namespace
}  // namespace virdal::cli
