#include "shell/DrillTableModel.h"

#include "store/Catalogue.h"
#include "sizing/NumberText.h"

#include <optional>
#include <stdexcept>

namespace virdal {

const std::array<DrillColumn, 21> kDrillColumns = {{
    {"код_детали", "код_детали", 90, DrillColumn::Integer},
    {"наименование_детали", "наименование", 100, DrillColumn::Text},
    {"обозначение_детали", "обозначение", 100, DrillColumn::Text},
    {"масса_детали", "масса", 65, DrillColumn::Text},
    {"код_материала", "код_материала", 105, DrillColumn::Text},
    {"наименование_и_марка_материала", "материал", 90, DrillColumn::Text},
    {"№_чертежа", "№_чертежа", 90, DrillColumn::Integer},
    {"р1", "р1", 50, DrillColumn::Real},
    {"р2", "р2", 50, DrillColumn::Real},
    {"р3", "р3", 50, DrillColumn::Real},
    {"р4", "р4", 50, DrillColumn::Real},
    {"р5", "р5", 50, DrillColumn::Real},
    {"р6", "р6", 50, DrillColumn::Real},
    {"р7", "р7", 50, DrillColumn::Real},
    {"р8", "р8", 50, DrillColumn::Real},
    {"р9", "р9", 50, DrillColumn::Real},
    {"р10", "р10", 50, DrillColumn::Real},
    {"р11", "р11", 50, DrillColumn::Real},
    {"р12", "р12", 50, DrillColumn::Real},
    {"р13", "р13", 50, DrillColumn::Real},
    {"р14", "р14", 50, DrillColumn::Real},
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

DrillTableModel::DrillTableModel(QObject* parent) : QAbstractTableModel(parent) {}

DrillTableModel::Row DrillTableModel::readRow(const DrillTableRow& row) const {
  Row r;
  r.key = row.key;
  r.id = row.values.value(QStringLiteral("id"));
  for (size_t c = 0; c < kDrillColumns.size(); ++c)
    r.values[c] = row.values.value(QString::fromUtf8(kDrillColumns[c].name));
  return r;
}

void DrillTableModel::clear() {
  beginResetModel();
  rows_.clear();
  pending_.clear();
  editRow_ = -1;
  endResetModel();
  emit editStateChanged();
}

void DrillTableModel::reload() {
  beginResetModel();
  rows_.clear();
  pending_.clear();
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
      catalogue_->readDrillTable([&](const DrillTableRow& row) { rows_.push_back(readRow(row)); });
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
      rows_.clear();
    }
  }
  endResetModel();
  emit editStateChanged();
  if (!failure.isEmpty()) throw Failure(failure);
}

int DrillTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

int DrillTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(kDrillColumns.size());
}

QVariant DrillTableModel::shown(int row, int column) const {
  if (row == editRow_) {
    const auto it = pending_.find(column);
    if (it != pending_.end()) return it->second;
  }
  return rows_[size_t(row)].values[size_t(column)];
}

QVariant DrillTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  const QVariant v = shown(index.row(), index.column());
  if (v.isNull()) return QString();
  switch (kDrillColumns[size_t(index.column())].kind) {
    case DrillColumn::Integer: {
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
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DrillTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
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
  editRow_ = index.row();
  pending_[index.column()] = v;
  emit dataChanged(index, index);
  emit editStateChanged();
  return true;
}

void DrillTableModel::beginEdit(int row) {
  if (row < 0 || row >= rowCount() || editRow_ == row) return;
  if (editRow_ >= 0) post();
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
  editRow_ = -1;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  emit editStateChanged();
}

void DrillTableModel::cancel() {
  if (editRow_ < 0) return;
  const int row = editRow_;
  pending_.clear();
  editRow_ = -1;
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
  const Row& r = rows_[size_t(row)];
  DrillTableRow out;
  out.key = r.key;
  out.values.insert(QStringLiteral("id"), r.id);
  for (size_t c = 0; c < kDrillColumns.size(); ++c)
    out.values.insert(QString::fromUtf8(kDrillColumns[c].name), r.values[c]);
  return out;
}

// The row's values as the catalogue holds them; pending edits stay over them.
void DrillTableModel::refreshRow(int row, const DrillTableRow& stored) {
  Row& r = rows_[size_t(row)];
  r.id = stored.values.value(QStringLiteral("id"));
  for (size_t c = 0; c < kDrillColumns.size(); ++c)
    r.values[c] = stored.values.value(QString::fromUtf8(kDrillColumns[c].name));
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void DrillTableModel::removeDrillRow(int row) {
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  if (editRow_ == row) {
    editRow_ = -1;
    pending_.clear();
  } else if (editRow_ > row) {
    --editRow_;
  }
  endRemoveRows();
  emit editStateChanged();
}

}  // namespace virdal
