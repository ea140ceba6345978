#pragma once
// Import of a legacy catalogue: the tables Размеры and Детали of a Jet 4
// (Access 2000–2003) .mdb file, read with libmdb by virdal-mdb-read, written
// into a catalogue.

#include "store/Catalogue.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace virdal {

// A file that cannot be imported, or an import that failed; the message
// (UTF-8) names the file, table, column or value at fault. Nothing has been
// written to the catalogue when it is thrown.
using MdbImportError = ImportError;

// Called now and then with the rows done so far and the rows in all. It may
// throw to cancel the import: the exception goes through, nothing is written.
using MdbProgress = RowProgress;

// The rows of the two tables as the file stores them (NULLs kept).
using MdbSizesRow = SizesRow;
using MdbPartsRow = PartsRow;
using MdbCatalogueRows = CatalogueRows;
using MdbImportCounts = ImportCounts;

// The five text columns of Детали, in table order.
inline constexpr const auto& kMdbPartsTextColumns = kPartsTextColumns;

// Reads both tables of `mdbPath` (in a process of its own, virdal-mdb-read,
// next to the running program). A file that is not Jet 4, is cut short or
// damaged, lacks a table or a column, or has a column of another type is
// refused with an MdbImportError naming it; so is a value the catalogue
// cannot hold as it is (a text longer than 50 characters or with control
// characters, a size that is not a finite, normal number, a key twice), the
// message naming its row and column. A damaged file that makes the reader
// crash or hang is refused the same way. `progress` counts the rows read.
MdbCatalogueRows ReadMdbCatalogue(const QString& mdbPath, const MdbProgress& progress = {});

// Writes `rows` into `catalogue` in one transaction (all or nothing).
// Without `append` the catalogue must be empty, and every id and ключ is kept;
// with `append` the rows get new ids and each parts row the new id of the
// sizes row it named, and designations in use are answered by `clash`.
// `progress` counts the rows written.
MdbImportCounts WriteMdbCatalogue(Catalogue& catalogue, const MdbCatalogueRows& rows,
                                  bool append, const MdbProgress& progress = {},
                                  ClashAnswer clash = ClashAnswer::Refuse);

// ReadMdbCatalogue then WriteMdbCatalogue; `progress` runs over both (every
// row counts twice: once read, once written).
MdbImportCounts ImportMdb(Catalogue& catalogue, const QString& mdbPath, bool append,
                          MdbProgress progress = {}, ClashAnswer clash = ClashAnswer::Refuse);

}  // namespace virdal
