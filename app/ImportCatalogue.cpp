#include "ImportCatalogue.h"

#include "MdbImport.h"

namespace virdal {

std::optional<ImportCounts> ImportCatalogue(const QString& mdbPath,
                                            const std::function<Catalogue&()>& catalogue,
                                            const ImportAppendChoice& append,
                                            const RowProgress& progress) {
  // Reading and writing each take half of the bar.
  const CatalogueRows rows = ReadMdbCatalogue(mdbPath, [&](qint64 done, qint64 total) {
    if (progress) progress(done, 2 * total);
  });
  Catalogue& target = catalogue();
  const std::optional<bool> adding = append(target.isEmpty());
  if (!adding) return std::nullopt;
  return target.importRows(rows, *adding, [&](qint64 done, qint64 total) {
    if (progress) progress(total + done, 2 * total);
  });
}

}  // namespace virdal
