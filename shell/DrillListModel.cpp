#include "shell/DrillListModel.h"

#include "store/Catalogue.h"

#include <QMetaObject>
#include <limits>

namespace virdal {

namespace {

// Rows read at once, and pages kept: a few screens of the open list around
// each of the last places shown.
constexpr int kPageRows = 128;
constexpr std::size_t kPagesKept = 32;

}  // namespace

DrillListModel::DrillListModel(QObject* parent) : QAbstractListModel(parent) {}

DrillListModel::~DrillListModel() = default;

void DrillListModel::refill(Catalogue& catalogue) {
  beginResetModel();
  pages_.clear();
  failed_ = false;
  rows_ = 0;
  list_ = std::make_unique<DrillList>(catalogue);
  try {
    const qint64 n = list_->refresh();
    rows_ = int(std::min<qint64>(n, std::numeric_limits<int>::max()));
  } catch (...) {
    list_.reset();
    endResetModel();
    throw;
  }
  endResetModel();
}

void DrillListModel::clear() {
  beginResetModel();
  pages_.clear();
  list_.reset();
  rows_ = 0;
  endResetModel();
}

int DrillListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

const DrillListEntry* DrillListModel::entry(int row) const {
  if (!list_ || row < 0 || row >= rows_) return nullptr;
  const qint64 number = row / kPageRows;
  auto page = pages_.begin();
  while (page != pages_.end() && page->number != number) ++page;
  if (page != pages_.end()) {
    pages_.splice(pages_.begin(), pages_, page);
  } else {
    std::vector<DrillListEntry> entries;
    try {
      entries = list_->entries(number * kPageRows, kPageRows);
    } catch (const std::exception& e) {
      // Shown once, after the view's painting is done; the page stays empty
      // until the list is refilled.
      if (!failed_) {
        failed_ = true;
        const QString message = QString::fromUtf8(e.what());
        QMetaObject::invokeMethod(
            const_cast<DrillListModel*>(this), [this, message] { emit readFailed(message); },
            Qt::QueuedConnection);
      }
    }
    pages_.push_front({number, std::move(entries)});
    if (pages_.size() > kPagesKept) pages_.pop_back();
  }
  const std::vector<DrillListEntry>& entries = pages_.front().entries;
  const std::size_t at = std::size_t(row - number * kPageRows);
  return at < entries.size() ? &entries[at] : nullptr;
}

QVariant DrillListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() != 0) return {};
  if (role != Qt::DisplayRole && role != Qt::EditRole && role != IdTextRole) return {};
  const DrillListEntry* e = entry(index.row());
  if (!e) return role == IdTextRole ? QVariant() : QVariant(QString());
  return role == IdTextRole ? e->idText : e->text;
}

std::optional<int> DrillListModel::find(const QString& prefix, int from) const {
  if (!list_ || from >= rows_) return std::nullopt;
  const std::optional<qint64> at = list_->find(prefix, std::max(from, 0));
  if (!at || *at >= rows_) return std::nullopt;
  return int(*at);
}

QModelIndexList DrillListModel::match(const QModelIndex& start, int role, const QVariant& value,
                                      int hits, Qt::MatchFlags flags) const {
  const int kind = int(flags & 0x0F);
  const bool exact = kind == Qt::MatchExactly || kind == Qt::MatchFixedString;
  const bool text = role == Qt::DisplayRole || role == Qt::EditRole;
  if (!text || (!exact && kind != Qt::MatchStartsWith) || start.parent().isValid())
    return QAbstractListModel::match(start, role, value, hits, flags);
  const QString wanted = value.toString();
  // MatchExactly compares the values as they are, letter case included.
  const Qt::CaseSensitivity cs = kind == Qt::MatchExactly || flags.testFlag(Qt::MatchCaseSensitive)
                                     ? Qt::CaseSensitive
                                     : Qt::CaseInsensitive;
  QModelIndexList found;
  const int first = std::max(start.row(), 0);
  // From the start row to the end, then (wrapping) from the top to it.
  const auto scan = [&](int from, int end) {
    while ((hits < 0 || found.size() < hits) && from < end) {
      const std::optional<int> at = find(wanted, from);
      if (!at || *at >= end) return;
      const QString t = data(index(*at), role).toString();
      const bool fits = exact ? t.compare(wanted, cs) == 0 : t.startsWith(wanted, cs);
      if (fits) found << index(*at);
      from = *at + 1;
    }
  };
  try {
    scan(first, rows_);
    if (flags.testFlag(Qt::MatchWrap)) scan(0, first);
  } catch (const std::exception& e) {
    emit readFailed(QString::fromUtf8(e.what()));
  }
  return found;
}

}  // namespace virdal
