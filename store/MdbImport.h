#pragma once
// Import of a legacy catalogue: the tables Размеры and Детали of a Jet 4
// (Access 2000–2003) .mdb file, read with libmdb by virdal-mdb-read, written
// into a catalogue.

#include "Catalogue.h"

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
class MdbImportError : public CatalogueError {
 public:
  using CatalogueError::CatalogueError;
};

// Called now and then with the rows done so far and the rows in all. It may
// throw to cancel the import: the exception goes through, nothing is written.
using MdbProgress = std::function<void(qint64 done, qint64 total)>;

// One row of Размеры as stored: NULL values stay empty.
struct MdbSizesRow {
  int id = 0;
  std::array<std::optional<double>, 14> р{};
};

// The five text columns of Детали, in table order.
inline constexpr std::array<const char*, 5> kMdbPartsTextColumns = {
    "наименование_детали", "обозначение_детали", "масса_детали", "код_материала",
    "наименование_и_марка_материала"};

// One row of Детали as stored: a NULL is empty, an empty text is "".
struct MdbPartsRow {
  int ключ = 0;
  std::optional<int> код_детали;
  std::array<std::optional<QString>, 5> texts;  // kMdbPartsTextColumns
  std::optional<int> номер_чертежа;             // №_чертежа
  std::optional<int> id;
};

struct MdbCatalogueRows {
  std::vector<MdbSizesRow> sizes;  // in file order
  std::vector<MdbPartsRow> parts;  // in file order
  // Columns of the two tables that the catalogue has no place for (a user's
  // own additions), as "Таблица.столбец": they are not imported.
  QStringList ignoredColumns;
};

struct MdbImportCounts {
  QStringList ignoredColumns;  // as in MdbCatalogueRows
  qint64 sizesRows = 0;
  qint64 partsRows = 0;
  // Parts rows whose id names no sizes row of the file (or is NULL). A plain
  // import keeps their id as it is; an append stores NULL instead, since the
  // old number would name an unrelated drill of the catalogue.
  qint64 orphanPartsRows = 0;
};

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
// sizes row it named. `progress` counts the rows written.
MdbImportCounts WriteMdbCatalogue(Catalogue& catalogue, const MdbCatalogueRows& rows,
                                  bool append, const MdbProgress& progress = {});

// ReadMdbCatalogue then WriteMdbCatalogue; `progress` runs over both (every
// row counts twice: once read, once written).
MdbImportCounts ImportMdb(Catalogue& catalogue, const QString& mdbPath, bool append,
                          MdbProgress progress = {});

}  // namespace virdal
