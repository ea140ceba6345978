#pragma once
// The design window's drill list as a list model over DrillList: the row
// count is the catalogue's, and the rows are read a page at a time as the
// list shows them, so a catalogue of any size is listed at once. Every read
// is one short job of the catalogue: nothing keeps an SQLite file open while
// the list is idle.

#include "store/DrillList.h"

#include <QAbstractListModel>

#include <list>
#include <memory>
#include <optional>
#include <vector>

namespace virdal {

class DrillListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  // The parts row's id as its text ("" when NULL).
  static constexpr int IdTextRole = Qt::UserRole;

  explicit DrillListModel(QObject* parent = nullptr);
  ~DrillListModel() override;

  // The list of `catalogue` (which must outlive the model, or be followed by
  // clear()), counted anew. Throws CatalogueError; the list is empty then.
  void refill(Catalogue& catalogue);
  // No list, no catalogue.
  void clear();

  // The first row at or after `from` whose text begins with `prefix`,
  // letter case ignored; nothing when none does. Throws CatalogueError.
  std::optional<int> find(const QString& prefix, int from = 0) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // The views' searches (typing into the open list, a text looked up) go to
  // the catalogue instead of reading every row.
  QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                        Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith |
                                                              Qt::MatchWrap)) const override;

 signals:
  // A read failed (once per refill): the rows it was to give stay empty.
  void readFailed(const QString& message) const;

 private:
  struct Page {
    qint64 number;
    std::vector<DrillListEntry> entries;
  };
  const DrillListEntry* entry(int row) const;

  std::unique_ptr<DrillList> list_;
  int rows_ = 0;
  // The pages read last, the most recent first.
  mutable std::list<Page> pages_;
  mutable bool failed_ = false;
};

}  // namespace virdal
