#include "app/ImportCatalogue.h"

#include "store/MdbImport.h"

namespace virdal {

std::optional<ImportCounts> ImportCatalogue(const QString& mdbPath,
                                            const std::function<Catalogue&()>& catalogue,
                                            const ImportAppendChoice& append,
                                            const RowProgress& progress,
                                            const ImportClashChoice& clash,
                                            const std::function<void()>& writing) {
  // Reading and writing each take half of the bar.
  const CatalogueRows rows = ReadMdbCatalogue(mdbPath, [&](qint64 done, qint64 total) {
    if (progress) progress(done, 2 * total);
  });
  Catalogue& target = catalogue();
  const std::optional<bool> adding = append(target.isEmpty());
  if (!adding) return std::nullopt;
  ClashAnswer answer = ClashAnswer::Refuse;
  if (*adding && clash) {
    const QStringList clashes = target.clashingDesignations(rows);
    if (!clashes.isEmpty()) {
      const std::optional<ClashAnswer> chosen = clash(clashes);
      if (!chosen) return std::nullopt;
      answer = *chosen;
    }
  }
  if (writing) writing();
  return target.importRows(
      rows, *adding, [&](qint64 done, qint64 total) { if (progress) progress(total + done, 2 * total); },
      answer);
}

}  // namespace virdal
