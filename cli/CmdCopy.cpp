// copy: every drill of one catalogue into another, empty one, with its id and
// designation as they are (an SQLite file onto the design office's
// PostgreSQL catalogue, or any catalogue into any other).

#include "cli/Command.h"
#include "cli/Progress.h"

#include <QFileInfo>

#include <stdexcept>

namespace virdal::cli {

namespace {

QString Quoted(const QString& text) { return "«" + text + "»"; }

int CopyCommand(Context& ctx) {
  const QString from = Option(ctx, "--from");
  if (from.isEmpty())
    throw std::runtime_error("не задан каталог, из которого копировать: copy --from ПУТЬ|postgresql://…");
  // A reader would take a missing file for an empty catalogue: a mistyped
  // name would copy nothing and say it had succeeded.
  if (!IsPostgresAddress(from) && !QFileInfo::exists(from))
    throw std::runtime_error(("нет каталога " + Quoted(from) + " (--from): копировать нечего").toStdString());

  // The target first: a catalogue that holds drills is refused before the
  // source is read.
  const std::unique_ptr<Catalogue> target = OpenCatalogue(ctx);
  if (!target->isEmpty())
    throw std::runtime_error(
        ("копирование не начато: каталог " + Quoted(target->displayName()) +
         " не пуст. Копировать можно только в пустой каталог: сверла переносятся с их id и "
         "обозначениями, а в этом каталоге они уже могут быть заняты другими сверлами")
            .toStdString());

  Context source = ctx;
  source.db = from;
  const std::unique_ptr<Catalogue> origin = OpenCatalogue(source, /*reader=*/true);
  const CatalogueRows rows = origin->readRows();

  ImportCounts counts;
  {
    ProgressBar bar(QStringLiteral("Копирование"));
    counts = target->importRows(rows, /*append=*/false,
                                [&](qint64 done, qint64 total) {
                                  bar.show(static_cast<std::size_t>(done), static_cast<std::size_t>(total));
                                });
  }
  Err("Скопировано из " + Quoted(origin->displayName()) + " в " + Quoted(target->displayName()) +
      ": строк размеров " + QString::number(counts.sizesRows) + ", строк деталей " +
      QString::number(counts.partsRows) + "\n");
  if (!counts.ignoredColumns.isEmpty())
    Err("Не перенесены столбцы, которых нет в каталоге: " + counts.ignoredColumns.join(", ") + "\n");
  return 0;
}

const CommandRegistration kCopy(
    "copy",
    "copy --from ПУТЬ|postgresql://…\n"
    "                                     перенести все сверла каталога --from в пустой каталог --db\n"
    "                                     с теми же id и обозначениями (одной транзакцией)",
    {"--from="}, CopyCommand);

}  // namespace

}  // namespace virdal::cli
