#include "shell/DrillTableModel.h"

#include "store/Catalogue.h"
#include "sizing/NumberText.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScopeGuard>

#include <limits>
#include <optional>
#include <stdexcept>

namespace virdal {

const std::array<DrillColumn, 22> kDrillColumns = {{
    {"id", "id", 50, DrillColumn::Id},
    {"код_детали", "Код детали", 80, DrillColumn::Integer},
    {"наименование_детали", "Наименование", 100, DrillColumn::Text},
    {"обозначение_детали", "Обозначение", 100, DrillColumn::Text},
    {"масса_детали", "Масса, кг", 70, DrillColumn::Text},
    {"код_материала", "Код материала", 100, DrillColumn::Text},
    {"наименование_и_марка_материала", "Материал", 90, DrillColumn::Text},
    {"№_чертежа", "№ чертежа", 75, DrillColumn::Integer},
    {"р1", "р1, мм", 60, DrillColumn::Real},
    {"р2", "р2, мм", 60, DrillColumn::Real},
    {"р3", "р3, мм", 60, DrillColumn::Real},
    {"р4", "р4, мм", 60, DrillColumn::Real},
    {"р5", "р5, мм", 60, DrillColumn::Real},
    {"р6", "р6, мм", 60, DrillColumn::Real},
    {"р7", "р7, мм", 60, DrillColumn::Real},
    {"р8", "р8, мм", 60, DrillColumn::Real},
    {"р9", "р9, °", 50, DrillColumn::Real},
    {"р10", "р10, °", 55, DrillColumn::Real},
    {"р11", "р11, °", 55, DrillColumn::Real},
    {"р12", "р12, °", 55, DrillColumn::Real},
    {"р13", "р13, мм", 65, DrillColumn::Real},
    {"р14", "р14, мм", 65, DrillColumn::Real},
}};

namespace {

std::runtime_error Failure(const QString& text) { return std::runtime_error(text.toStdString()); }

// The value of `text` for a column of `kind`; false when it is none.
bool ValueOfCell(DrillColumn::Kind kind, const QString& text, QVariant& value) {
  const QString t = text.trimmed();
  switch (kind) {
    case DrillColumn::Text:
      value = text;
      return true;
    case DrillColumn::Id:
      return false;
    case DrillColumn::Integer: {
      if (t.isEmpty()) {
        value = QVariant();
        return true;
      }
      bool ok = false;
      const int n = t.toInt(&ok);
      if (ok) value = n;
      return ok;
    }
    case DrillColumn::Real:
      if (t.isEmpty()) {
        value = QVariant();
        return true;
      }
      try {
        value = ValueOfText(t.toStdString(), kPlainDecimalSeparator);
        return true;
      } catch (const std::exception&) {
        return false;
      }
  }
  return false;
}

}  // namespace

namespace {

// Rows read at once, and pages kept before they are forgotten.
constexpr int kPageRows = 100;
constexpr std::size_t kPagesKept = 50;

}  // namespace

DrillTableModel::DrillTableModel(QObject* parent) : QAbstractTableModel(parent) {}

DrillTableModel::Row DrillTableModel::readRow(const DrillTableRow& row) const {
  Row r;
  r.key = row.key;
  for (size_t c = 0; c < kDrillColumns.size(); ++c)
    r.values[c] = row.values.value(QString::fromUtf8(kDrillColumns[c].name));
  return r;
}

void DrillTableModel::clear() {
  beginResetModel();
  found_.reset();
  rows_ = 0;
  pages_.clear();
  pending_.clear();
  edited_.reset();
  editRow_ = -1;
  endResetModel();
  emit editStateChanged();
}

void DrillTableModel::runFind() {
  // A word or an order over the whole table reads every row: about a second
  // at a million drills.
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
  beginResetModel();
  found_.reset();
  rows_ = 0;
  pages_.clear();
  readFailed_ = false;
  pending_.clear();
  edited_.reset();
  editRow_ = -1;
  QString failure;
  std::optional<Catalogue::Session> opened;
  try {
    if (!catalogue_) throw Failure(QStringLiteral("Каталог не открыт."));
    opened.emplace(*catalogue_);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what()) + QStringLiteral(" Таблица сверл пуста.");
  }
  if (opened) {
    try {
      auto found = std::make_unique<DrillTableFind>(*catalogue_);
      const qint64 n = found->run(ParseDrillFind(typed_), order_);
      rows_ = int(std::min<qint64>(n, std::numeric_limits<int>::max()));
      found_ = std::move(found);
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
  }
  endResetModel();
  emit editStateChanged();
  if (!failure.isEmpty()) throw Failure(failure);
}

void DrillTableModel::reload() { runFind(); }

void DrillTableModel::setFind(const QString& typed) {
  if (typed == typed_ && found_) return;
  post();
  typed_ = typed;
  runFind();
}

void DrillTableModel::resetFindAndOrder() {
  typed_.clear();
  order_ = DrillOrder{};
}

void DrillTableModel::sort(int column, Qt::SortOrder order) {
  DrillOrder wanted;
  if (column >= 0 && column < columnCount())
    wanted = DrillOrder{QString::fromUtf8(kDrillColumns[size_t(column)].name), order == Qt::DescendingOrder};
  if (wanted.column == order_.column && wanted.descending == order_.descending) return;
  try {
    post();
  } catch (const std::exception& e) {
    emit inputRejected(QString::fromUtf8(e.what()));
    return;
  }
  order_ = wanted;
  try {
    runFind();
  } catch (const std::exception& e) {
    emit inputRejected(QString::fromUtf8(e.what()));
  }
}

const DrillTableModel::Row& DrillTableModel::rowAt(int row) const {
  static const Row kEmpty{};
  if (row == editRow_ && edited_) return *edited_;
  if (!found_ || row < 0 || row >= rows_) return kEmpty;
  const qint64 page = row / kPageRows;
  auto it = pages_.find(page);
  if (it == pages_.end()) {
    if (pages_.size() >= kPagesKept) pages_.clear();
    std::vector<Row> read;
    try {
      for (const DrillTableRow& r : found_->rows(page * kPageRows, kPageRows)) read.push_back(readRow(r));
    } catch (const std::exception& e) {
      // Told once, after the grid's painting; the page stays empty until
      // the next reload.
      if (!readFailed_) {
        readFailed_ = true;
        const QString message = QString::fromUtf8(e.what());
        auto* self = const_cast<DrillTableModel*>(this);
        QMetaObject::invokeMethod(
            self, [self, message] { emit self->inputRejected(message); }, Qt::QueuedConnection);
      }
    }
    it = pages_.emplace(page, std::move(read)).first;
  }
  const std::size_t at = std::size_t(row - page * kPageRows);
  return at < it->second.size() ? it->second[at] : kEmpty;
}

DrillTableModel::Row& DrillTableModel::editableRow(int row) {
  if (row == editRow_ && edited_) return *edited_;
  rowAt(row);
  const qint64 page = row / kPageRows;
  auto& rows = pages_[page];
  const std::size_t at = std::size_t(row - page * kPageRows);
  if (at >= rows.size()) rows.resize(at + 1);
  return rows[at];
}

int DrillTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int DrillTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(kDrillColumns.size());
}

QVariant DrillTableModel::shown(int row, int column) const {
  if (row == editRow_) {
    const auto it = pending_.find(column);
    if (it != pending_.end()) return it->second;
  }
  return rowAt(row).values[size_t(column)];
}

QVariant DrillTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  const QVariant v = shown(index.row(), index.column());
  if (v.isNull()) return QString();
  switch (kDrillColumns[size_t(index.column())].kind) {
    case DrillColumn::Integer:
    case DrillColumn::Id: {
      bool ok = false;
      const qlonglong n = v.toLongLong(&ok);
      return ok ? QString::number(n) : v.toString();
    }
    case DrillColumn::Real: {
      bool ok = false;
      const double d = v.toDouble(&ok);
      return ok ? QString::fromStdString(PlainNumberText(d)) : v.toString();
    }
    case DrillColumn::Text:
      return v.toString();
  }
  return {};
}

QVariant DrillTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 &&
      section < columnCount())
    return QString::fromUtf8(kDrillColumns[size_t(section)].title);
  // A column clicked first sorts ascending, whatever the last one did.
  if (role == Qt::InitialSortOrderRole && orientation == Qt::Horizontal) return int(Qt::AscendingOrder);
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DrillTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  if (kDrillColumns[size_t(index.column())].kind == DrillColumn::Id)
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool DrillTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount()) return false;
  if (data(index, Qt::EditRole).toString() == value.toString()) return false;  // nothing changed
  const DrillColumn& column = kDrillColumns[size_t(index.column())];
  QVariant v;
  if (!ValueOfCell(column.kind, value.toString(), v)) {
    const QString what = column.kind == DrillColumn::Real
                             ? QStringLiteral("число (десятичный разделитель — запятая, например 2,5)")
                             : QStringLiteral("целое число");
    emit inputRejected(QStringLiteral("«%1» — недопустимое значение для столбца «%2»: введите %3.")
                           .arg(value.toString(), QString::fromUtf8(column.title), what));
    return false;
  }
  if (editRow_ >= 0 && editRow_ != index.row()) {
    try {
      post();
    } catch (const std::exception& e) {
      emit inputRejected(QString::fromUtf8(e.what()));
      return false;
    }
  }
  if (editRow_ != index.row()) edited_ = rowAt(index.row());
  editRow_ = index.row();
  pending_[index.column()] = v;
  emit dataChanged(index, index);
  emit editStateChanged();
  return true;
}

void DrillTableModel::beginEdit(int row) {
  if (row < 0 || row >= rowCount() || editRow_ == row) return;
  if (editRow_ >= 0) post();
  edited_ = rowAt(row);
  editRow_ = row;
  emit editStateChanged();
}

void DrillTableModel::post() {
  if (editRow_ < 0) return;
  const int row = editRow_;
  if (!pending_.empty()) {
    if (!catalogue_) throw Failure(QStringLiteral("Каталог не открыт: изменение не сохранено."));
    QVariantMap changes;
    for (const auto& [column, value] : pending_)
      changes.insert(QString::fromUtf8(kDrillColumns[size_t(column)].name), value);
    try {
      refreshRow(row, catalogue_->updateDrill(asRead(row), changes));
    } catch (const DrillDeletedError& e) {
      removeDrillRow(row);
      throw Failure(QString::fromUtf8(e.what()) + QStringLiteral(" Строка убрана из таблицы."));
    } catch (const DrillChangedError& e) {
      refreshRow(row, e.current);
      throw Failure(QString::fromUtf8(e.what()) +
                    QStringLiteral(" В строке показаны значения каталога с вашими несохранёнными "
                                   "правками: сохраните их ещё раз или отмените."));
    } catch (const CatalogueError& e) {
      throw Failure(QString::fromUtf8(e.what()) +
                    QStringLiteral(" Исправьте значение или отмените изменение."));
    }
  }
  pending_.clear();
  leaveEdit();
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  emit editStateChanged();
}

void DrillTableModel::cancel() {
  if (editRow_ < 0) return;
  const int row = editRow_;
  pending_.clear();
  leaveEdit();
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  emit editStateChanged();
}

void DrillTableModel::deleteRow(int row) {
  if (row < 0 || row >= rowCount()) return;
  if (!catalogue_) throw Failure(QStringLiteral("Каталог не открыт: сверло не удалено."));
  try {
    catalogue_->deleteDrill(asRead(row));
  } catch (const DrillChangedError& e) {
    refreshRow(row, e.current);
    throw Failure(QString::fromUtf8(e.what()) +
                  QStringLiteral(" Строка показана с этими значениями; удалите её ещё раз, если "
                                 "сверло больше не нужно."));
  }
  removeDrillRow(row);
}

DrillTableRow DrillTableModel::asRead(int row) const {
  const Row& r = rowAt(row);
  DrillTableRow out;
  out.key = r.key;
  for (size_t c = 0; c < kDrillColumns.size(); ++c)
    out.values.insert(QString::fromUtf8(kDrillColumns[c].name), r.values[c]);
  return out;
}

// The row's values as the catalogue holds them; pending edits stay over them.
void DrillTableModel::refreshRow(int row, const DrillTableRow& stored) {
  Row& r = editableRow(row);
  for (size_t c = 0; c < kDrillColumns.size(); ++c)
    r.values[c] = stored.values.value(QString::fromUtf8(kDrillColumns[c].name));
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// The edited row goes back among the rows read, as it now is.
void DrillTableModel::leaveEdit() {
  if (editRow_ >= 0 && edited_) {
    const Row row = *edited_;
    const int at = editRow_;
    edited_.reset();
    editRow_ = -1;
    editableRow(at) = row;
  }
  edited_.reset();
  editRow_ = -1;
}

void DrillTableModel::removeDrillRow(int row) {
  beginRemoveRows({}, row, row);
  if (found_) found_->removed(row);
  --rows_;
  // The positions after it move up: the pages are read again.
  pages_.clear();
  if (editRow_ == row) {
    editRow_ = -1;
    edited_.reset();
    pending_.clear();
  } else if (editRow_ > row) {
    --editRow_;
  }
  endRemoveRows();
  emit editStateChanged();
}

}  // namespace virdal
