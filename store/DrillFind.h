#pragma once
// Finding drills as a designer types: the typed text read as conditions
// (ParseDrillFind), and the drill table's rows that meet them in the order
// asked for, counted and read a page at a time (DrillTableFind), so that a
// catalogue of any size stays usable. The catalogue does the finding and the
// sorting; every typed value is bound to the statements, never written into
// them.
//
// What the text means:
//   "000.000-1"        a designation's beginning (ASCII digits, dots and
//                      hyphens, compared byte by byte: no letter case)
//   "2,5" or "2.5"     the diameter (р1) 2,5 mm; the text "2.5" is a
//                      designation's beginning too
//   "2,5×14", "2,5x14" the diameter and the depth (р2 / 2), "×14" the depth
//   ">10", "<1", ">=2", "≤3", "2…3", "2..3", "2 - 3", "2,5-3"
//                      a range, for the diameter or (after "×") the depth;
//                      a text of digits, dots and one hyphen ("2-3",
//                      "000.000-05") is a designation's beginning only
//   anything else      a word inside the name, the material or the
//                      designation, letter case ignored
// The designation's beginning and the sizes are found through the
// catalogue's indexes; a word is looked for in every row.

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

#include "store/CatalogueRows.h"

class QSqlDatabase;

namespace virdal {

class Catalogue;

// Bounds of a size, both included; ±infinity where open.
struct SizeBounds {
  double low;
  double high;
  bool lowIncluded = true;
  bool highIncluded = true;
  // One value typed (low == high): the size as a design of it stores it.
  bool exact = false;
};

struct DrillFindTerms {
  QString designationPrefix;          // empty: none
  std::optional<SizeBounds> diameter;  // on р1
  std::optional<SizeBounds> depth;     // on р2 / 2
  QString word;                        // empty: none
  // A drill is found when it meets the designation's beginning, or all the
  // sizes given, or the word; nothing given finds every drill.
  bool all() const { return designationPrefix.isEmpty() && !diameter && !depth && word.isEmpty(); }
  bool sizes() const { return diameter || depth; }
};

DrillFindTerms ParseDrillFind(const QString& typed);

// The upper end of a byte range that holds exactly the texts beginning with
// `prefix` (ASCII): the prefix with its last byte one higher.
QString PrefixRangeEnd(const QString& prefix);

// The order of the table: a column of Запрос1 (the drill table's), ascending
// or not. Numbers sort as numbers, the mass text as the number it writes;
// empty cells last (first when descending); drills of equal value by ключ.
struct DrillOrder {
  QString column = QStringLiteral("ключ");
  bool descending = false;
};

class DrillTableFind {
 public:
  explicit DrillTableFind(Catalogue& catalogue);

  // Finds the rows that meet `terms`, in `order`; returns their count. The
  // whole list in ключ order is counted by the catalogue's own count and read
  // by position; any other find or order reads the keys of its rows once
  // (8 bytes a row) and the rows by key. Throws CatalogueError (an unknown
  // column too).
  qint64 run(const DrillFindTerms& terms, const DrillOrder& order);
  qint64 size() const { return size_; }
  // The rows at positions first … first + count − 1; fewer past the end
  // (or where others deleted rows since run()). Throws CatalogueError.
  std::vector<DrillTableRow> rows(qint64 first, int count);
  // The row at `position` was deleted: the later ones move up by one.
  void removed(qint64 position);

 private:
  Catalogue& catalogue_;
  bool keyed_ = false;
  bool descending_ = false;
  std::vector<qlonglong> keys_;
  qint64 size_ = 0;
};

// The number of parts rows, as the catalogue's count keeps it; counted where
// the catalogue keeps no such count (one made before it).
qint64 PartsRowCount(QSqlDatabase& db, bool postgres);

}  // namespace virdal
