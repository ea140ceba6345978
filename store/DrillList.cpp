#include "store/DrillList.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <limits>

#include "store/Catalogue.h"
#include "store/CatalogueSchema.h"
#include "store/DrillFind.h"
#include "store/SqlSteps.h"

namespace virdal {

namespace {

constexpr qlonglong kBeforeEveryKey = std::numeric_limits<qlonglong>::min();

// Places kept before they are forgotten all at once: a few hundred kilobytes.
constexpr std::size_t kMostPlaces = 10000;

}  // namespace

DrillList::DrillList(Catalogue& catalogue) : catalogue_(catalogue) {}

qint64 DrillList::refresh() {
  places_.clear();
  qint64 n = 0;
  qlonglong last = 0;
  catalogue_.read("прочитать список сверл", [&](QSqlDatabase& db) {
    // The catalogue's own count of its parts rows: nothing of the table is
    // read for it (one made before that count is counted).
    n = PartsRowCount(db, catalogue_.isPostgres());
    last = Single(db, schema::LastDrillListKey()).toLongLong();
  });
  size_ = n;
  // The end of the counted list is a place too: what others add after it
  // is not read as part of it.
  if (n > 0) learn(n - 1, last);
  return n;
}

void DrillList::learn(qint64 position, qlonglong key) {
  if (places_.size() >= kMostPlaces) {
    const auto end = places_.find(size_ - 1);
    const std::optional<qlonglong> last =
        end != places_.end() ? std::optional(end->second) : std::nullopt;
    places_.clear();
    if (last) places_[size_ - 1] = *last;
  }
  places_[position] = key;
}

std::vector<DrillList::Row> DrillList::rows(qint64 first, int count) {
  std::vector<Row> out;
  if (first < 0 || first >= size_) return out;
  count = int(std::min<qint64>(count, size_ - first));
  if (count <= 0) return out;
  const qint64 lastWanted = first + count - 1;
  // Read from the nearest place whose ключ is known: on up from the start or
  // from a place at or before the window, or down from a place at or after
  // its end.
  qlonglong from = kBeforeEveryKey;
  qint64 skip = first;
  std::optional<qlonglong> downFrom;
  const auto after = places_.lower_bound(lastWanted);
  if (after != places_.end() && after->first - lastWanted < skip) {
    downFrom = after->second;
    skip = after->first - lastWanted;
  }
  const auto next = places_.upper_bound(first);
  if (next != places_.begin()) {
    const auto at = std::prev(next);
    if (first - at->first < skip) {
      downFrom.reset();
      from = at->second;
      skip = first - at->first;
    }
  }
  catalogue_.read("прочитать список сверл", [&](QSqlDatabase& db) {
    out.clear();
    QSqlQuery q = downFrom ? Run(db, schema::SelectDrillListDownFrom(), {*downFrom, count, skip})
                           : Run(db, schema::SelectDrillListFrom(), {from, count, skip});
    while (Next(q))
      out.push_back({q.value(0).toLongLong(), {q.value(2).toString(), q.value(1).toString()}});
  });
  if (downFrom) std::reverse(out.begin(), out.end());
  if (!out.empty()) {
    learn(first, out.front().key);
    learn(first + qint64(out.size()) - 1, out.back().key);
  }
  return out;
}

std::vector<DrillListEntry> DrillList::entries(qint64 first, int count) {
  std::vector<DrillListEntry> out;
  for (Row& r : rows(first, count)) out.push_back(std::move(r.entry));
  return out;
}

namespace {

// Entries found through the designation's index at most; past it the list
// is read in its order, where so many entries that begin so lie close.
constexpr int kMostByIndex = 1000;

// What of a typed beginning of an entry the designation's index can find:
// the designation's beginning (digits, dots, hyphens: no letter case), or,
// when the two blanks after it are typed, the whole designation.
struct IndexedPrefix {
  QString designation;
  bool whole = false;
};

std::optional<IndexedPrefix> DesignationOf(const QString& prefix) {
  const qsizetype gap = prefix.indexOf(QStringLiteral("  "));
  const QString designation = gap < 0 ? prefix : prefix.left(gap);
  if (designation.isEmpty()) return std::nullopt;
  for (const QChar c : designation)
    if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-'))
      return std::nullopt;
  return IndexedPrefix{designation, gap >= 0};
}

}  // namespace

std::optional<qint64> DrillList::find(const QString& prefix, qint64 from) {
  const std::vector<Row> start = rows(std::max<qint64>(from, 0), 1);
  if (start.empty()) return std::nullopt;
  const qint64 startAt = std::max<qint64>(from, 0);
  if (start[0].entry.text.startsWith(prefix, Qt::CaseInsensitive)) return startAt;
  std::optional<qlonglong> found;
  qint64 before = 0;
  const std::optional<IndexedPrefix> indexed = DesignationOf(prefix);
  catalogue_.read("найти сверло в списке", [&](QSqlDatabase& db) {
    found.reset();
    bool scan = true;
    if (indexed) {
      // The entries whose designation may match, through its index: none is
      // a miss at once; a few are compared here, in ключ order.
      const bool pg = catalogue_.isPostgres();
      const QString c = pg ? "\"обозначение_детали\" COLLATE \"C\"" : "\"обозначение_детали\"";
      const QString where = indexed->whole ? c + " = CAST(? AS varchar(50))"
                                           : c + " >= CAST(? AS varchar(50)) AND " + c + " < CAST(? AS varchar(50))";
      QVariantList binds{indexed->designation};
      if (!indexed->whole) binds << PrefixRangeEnd(indexed->designation);
      binds << kMostByIndex + 1;
      QSqlQuery q = Run(db, "SELECT \"ключ\", " + schema::DrillListEntryText() +
                                " FROM \"Детали\" WHERE " + where + " LIMIT ?", binds);
      std::vector<std::pair<qlonglong, QString>> candidates;
      while (Next(q)) candidates.emplace_back(q.value(0).toLongLong(), q.value(1).toString());
      q.finish();
      if (int(candidates.size()) <= kMostByIndex) {
        scan = false;
        std::sort(candidates.begin(), candidates.end());
        for (const auto& [key, text] : candidates)
          if (key >= start[0].key && text.startsWith(prefix, Qt::CaseInsensitive)) {
            found = key;
            break;
          }
      }
    }
    if (scan) {
      // The database keeps the entries that may match; the comparison itself
      // is Qt's, as the list's own.
      QSqlQuery q = Run(db, catalogue_.drillListMatching(),
                        {start[0].key, catalogue_.prefixPattern(prefix)});
      while (!found && Next(q))
        if (q.value(1).toString().startsWith(prefix, Qt::CaseInsensitive))
          found = q.value(0).toLongLong();
      q.finish();
    }
    if (!found) return;
    // The position counted from the nearer end: from the start of the
    // search, or back from the last entry counted.
    if (const auto end = places_.find(size_ - 1);
        end != places_.end() && *found <= end->second && end->second - *found < *found - start[0].key) {
      const qint64 after =
          Single(db, schema::CountDrillListBetween(), {*found + 1, end->second + 1}).toLongLong();
      before = size_ - 1 - after - startAt;
    } else {
      before = Single(db, schema::CountDrillListBetween(), {start[0].key, *found}).toLongLong();
    }
  });
  if (!found || before < 0 || startAt + before >= size_) return std::nullopt;
  learn(startAt + before, *found);
  return startAt + before;
}

}  // namespace virdal
