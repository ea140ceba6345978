// import-mdb: the tables of a legacy Access catalogue into the catalogue.

#include "cli/Command.h"
#include "cli/Console.h"
#include "app/ImportCatalogue.h"

#include <cstdio>
#include <stdexcept>

namespace virdal::cli {

namespace {

// A bar on stderr, for files long enough to make the user wait, and only
// when stderr is a terminal (a log gets the summary line alone).
class ProgressBar {
 public:
  // The bar appears from twice this many rows: 2000 rows show it, 1999 do not. The same test keeps
  // a total of zero away from the division in show.
  static constexpr qint64 kMinRows = 1000;

  void show(qint64 done, qint64 total) {
    if (total < 2 * kMinRows || !IsTerminal(Stream::Err)) return;
    // The product is taken in 64 bits and narrowed only as a percentage. For 1500 of 4000 rows
    // percent is 37, and 37 * 40 / 100 gives 14 filled cells and 26 dots.
    const int percent = static_cast<int>(100 * done / total);
    // Called for many rows, it redraws only when the whole percent changes, at most about a
    // hundred times.
    if (percent == shown_) return;
    shown_ = percent;
    constexpr int kWidth = 40;
    const int filled = percent * kWidth / 100;
    Err("\rИмпорт: [" + QString(filled, u'#') + QString(kWidth - filled, u'.') + "] " +
        QString::number(percent) + "%");
    drawn_ = true;
  }
  // Moves stderr off the bar's line, so it must run before other text is printed there. A second
  // call prints nothing, and a later show starts a new bar because shown_ is back at -1.
  void end() {
    if (drawn_) Err("\n");
    drawn_ = false;
    shown_ = -1;
  }
  // Covers the import that throws: the line is closed while the stack unwinds.
  ~ProgressBar() { end(); }

 private:
  int shown_ = -1;
  bool drawn_ = false;
};

int ImportMdbCommand(Context& ctx) {
  if (ctx.positional.size() > 1)
    throw std::runtime_error(("лишний аргумент «" + ctx.positional[1] + "»: import-mdb берёт один файл")
                                 .toStdString());
  const QString file = ctx.positional.value(0);
  const bool append = Flag(ctx, "--append");
  if (file.isEmpty()) throw std::runtime_error("не задан файл .mdb: import-mdb ФАЙЛ.mdb [--append]");
  const QString clashOption = Option(ctx, "--clash");
  // Stays empty when --clash is absent. The last branch below tests that the option is present, so
  // an empty value is refused like any other unknown word.
  std::optional<ClashAnswer> clash;
  if (clashOption == "renumber")
    clash = ClashAnswer::Renumber;
  else if (clashOption == "skip")
    clash = ClashAnswer::Skip;
  else if (ctx.options.contains("--clash"))
    throw std::runtime_error(("--clash «" + clashOption + "»: допустимо renumber или skip").toStdString());
  if (clash && !append) throw std::runtime_error("--clash — только вместе с --append");

  ProgressBar bar;
  // Declared outside the callback, which returns a reference to the catalogue; it has to stay open
  // for as long as ImportCatalogue uses it.
  std::unique_ptr<Catalogue> catalogue;
  const std::optional<ImportCounts> imported = ImportCatalogue(
      file,
      [&]() -> Catalogue& {
        bar.end();  // the catalogue may say that it was created
        catalogue = OpenCatalogue(ctx);
        return *catalogue;
      },
      [&](bool) { return append; }, [&](qint64 done, qint64 total) { bar.show(done, total); },
      [&](const QStringList& designations) -> std::optional<ClashAnswer> {
        // Without an answer from the command line there is nobody to ask, so the import is ended
        // by an exception that says which options would settle it. At most 20 designations are
        // listed: for 25 clashes the message shows 20, an ellipsis and the total 25.
        if (clash) return clash;
        bar.end();
        QStringList shown;
        for (const QString& d : designations.mid(0, 20)) shown << "«" + d + "»";
        throw std::runtime_error(
            ("импорт не записан: обозначения сверл файла уже есть в каталоге: " +
             shown.join(", ") + (designations.size() > 20 ? " …" : "") + " (всего " +
             QString::number(designations.size()) +
             "). Укажите --clash renumber (дать им новые номера) или --clash skip (пропустить их)")
                .toStdString());
      });
  bar.end();
  // An import that ended without counts makes value() throw, so no summary is printed for it.
  const ImportCounts counts = imported.value();

  Err("Импортировано строк размеров: " + QString::number(counts.sizesRows) +
      ", строк деталей: " + QString::number(counts.partsRows) + "\n");
  if (!counts.ignoredColumns.isEmpty())
    Err("Не перенесены столбцы, которых нет в каталоге: " + counts.ignoredColumns.join(", ") + "\n");
  if (counts.orphanPartsRows > 0)
    Err("Строк деталей без строки размеров в файле: " + QString::number(counts.orphanPartsRows) +
        (append ? " (их id очищен: старый номер указал бы на чужое сверло)\n"
                : " (их id сохранён как в файле)\n"));
  if (counts.renumberedPartsRows > 0)
    Err("Сверл с обозначением, которое уже было в каталоге, получили новые номера: " +
        QString::number(counts.renumberedPartsRows) + "\n");
  if (counts.skippedPartsRows > 0)
    Err("Пропущено сверл с обозначением, которое уже было в каталоге: " +
        QString::number(counts.skippedPartsRows) + " (строк размеров: " +
        QString::number(counts.skippedSizesRows) + ")\n");
  return 0;
}

const CommandRegistration kImportMdb(
    "import-mdb",
    "import-mdb ФАЙЛ.mdb [--append [--clash renumber|skip]]\n"
    "                                     перенести каталог из файла Access (Jet 4); --clash: сверлам\n"
    "                                     с обозначением, которое уже есть в каталоге, дать новые\n"
    "                                     номера или пропустить их (без него такой импорт не записан)",
    {"FILE", "--append", "--clash="}, ImportMdbCommand);

}  // namespace

}  // namespace virdal::cli
