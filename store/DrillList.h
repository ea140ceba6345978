#pragma once
// The drill list read a window at a time, for a list that shows a catalogue
// of any size at once: its size, the entries at some positions, the entry a
// designer types the beginning of. Nothing is read whole; each call is one
// short job of the catalogue (an SQLite file stays open only meanwhile).
//
// The entries are those of Catalogue::drillList(): every parts row of
// Детали in ключ order, its text "обозначение_детали  наименование_детали"
// and its id. A position is an entry's place in that order, from 0.
//
// A list model over it (rowCount = size(), data = entries(), fetched around
// what the view shows):
//
//   DrillList list(catalogue);
//   list.refresh();                         // when the list is refilled
//   auto rows = list.entries(first, 100);   // the rows around the view
//   if (auto at = list.find(typed)) …       // the first entry typed text begins
//
// Positions are those of the catalogue as it is read, within the size that
// refresh() counted: what other designers add after it is not part of the
// list until the next refresh(); a drill deleted meanwhile moves the entries
// after it up by one from the next read on (call refresh() to count again,
// as the list does after each design).
//
// Cost: a window next to one read before (scrolling) and a window at either
// end read only its own rows; a jump into the middle of a list it has not
// read near reads past the rows before it (about 25 ms for 500 000 on
// SQLite). find() of a designation's beginning (digits, dots, hyphens,
// perhaps followed by the two blanks and more) asks the designation's index:
// a miss costs one look-up; up to 1000 entries that begin so are compared
// directly, more are met soon in ключ order. Any other text reads every
// entry up to its match (about 0,25 s for 1 000 000 on SQLite when none
// matches). refresh() reads the catalogue's count of its parts rows.

#include <QString>
#include <QtGlobal>
#include <map>
#include <optional>
#include <vector>

#include "store/CatalogueRows.h"

namespace virdal {

class Catalogue;

class DrillList {
 public:
  // The list of `catalogue`, which must outlive it; reads nothing yet.
  explicit DrillList(Catalogue& catalogue);

  // Counts the entries and forgets every place learnt so far; returns the
  // count. Throws CatalogueError.
  qint64 refresh();
  // The count of the last refresh() (0 before the first).
  qint64 size() const { return size_; }

  // The entries at positions first … first + count − 1, in order; fewer (or
  // none) past the last position counted. Throws CatalogueError.
  std::vector<DrillListEntry> entries(qint64 first, int count);

  // The position of the first entry at or after position `from` whose text
  // begins with `prefix`, letter case ignored the way
  // QString::startsWith(prefix, Qt::CaseInsensitive) ignores it (so "  с"
  // finds "  Сверло"); nothing when none of the entries counted does. An
  // empty prefix finds the entry at `from`. Throws CatalogueError.
  std::optional<qint64> find(const QString& prefix, qint64 from = 0);

 private:
  struct Row {
    qlonglong key;  // ключ
    DrillListEntry entry;
  };
  std::vector<Row> rows(qint64 first, int count);
  void learn(qint64 position, qlonglong key);

  Catalogue& catalogue_;
  qint64 size_ = 0;
  // Positions whose ключ a read has given: the places to read from again.
  std::map<qint64, qlonglong> places_;
};

}  // namespace virdal
