// A legacy catalogue into the catalogue: its rows read, then written in one
// transaction by the catalogue itself.

#include "store/MdbImport.h"

namespace virdal {

MdbImportCounts WriteMdbCatalogue(Catalogue& catalogue, const MdbCatalogueRows& rows,
                                  bool append, const MdbProgress& progress, ClashAnswer clash) {
  return catalogue.importRows(rows, append, progress, clash);
}

MdbImportCounts ImportMdb(Catalogue& catalogue, const QString& mdbPath, bool append,
                          MdbProgress progress, ClashAnswer clash) {
  // Reading and writing each take half of the bar.
  const MdbCatalogueRows rows = ReadMdbCatalogue(mdbPath, [&](qint64 done, qint64 total) {
    if (progress) progress(done, 2 * total);
  });
  return WriteMdbCatalogue(catalogue, rows, append, [&](qint64 done, qint64 total) {
    if (progress) progress(total + done, 2 * total);
  }, clash);
}

}  // namespace virdal
