#pragma once
// The rows of the view Запрос1 for the drill table: one row a drill, the
// catalogue columns and the 14 sizes. Edits stay pending on their row until
// post() has the catalogue write them, or cancel() drops them. A write is
// refused when another user changed or deleted the drill since its row was
// read: the row then shows what the catalogue holds.

#include <QAbstractTableModel>

#include "store/Catalogue.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace virdal {

class Catalogue;
struct DrillTableRow;

struct DrillColumn {
  enum Kind { Integer, Text, Real };
  const char* name;   // column of Запрос1 (UTF-8)
  const char* title;  // header of the grid
  int width;
  Kind kind;
};

// The grid's columns, left to right; ключ and id are read but not shown.
extern const std::array<DrillColumn, 21> kDrillColumns;

class DrillTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit DrillTableModel(QObject* parent = nullptr);

  // The catalogue of the rows. It is opened for each read, post and
  // deletion only: the rows are kept here while the window waits.
  void setCatalogue(Catalogue* catalogue) { catalogue_ = catalogue; }
  // Reads every row of Запрос1 in ключ order; drops pending edits. Throws
  // std::runtime_error (rows cleared) when the view cannot be read.
  void reload();
  void clear();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // A cell typed by the user: checked and kept pending on its row. A text
  // that is not a value of the column is refused (inputRejected).
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // The row whose edits are pending (the edit state), or -1.
  int editingRow() const { return editRow_; }
  bool isEditing() const { return editRow_ >= 0; }
  // Whether the edited row holds changes that post() would write.
  bool hasPendingEdits() const { return editRow_ >= 0 && !pending_.empty(); }
  // Puts `row` into the edit state without a change.
  void beginEdit(int row);
  // Writes the pending edits in one transaction. On failure throws
  // std::runtime_error and keeps them pending; when the drill was changed
  // meanwhile its row shows the catalogue's values under the pending edits,
  // when it was deleted the row leaves the table.
  void post();
  void cancel();
  // Deletes the drill of `row` (both of its rows). Refused (std::runtime_error,
  // the row refreshed) when the drill was changed since it was read.
  void deleteRow(int row);

  qlonglong keyOf(int row) const { return rows_.at(size_t(row)).key; }
  QVariant idOf(int row) const { return rows_.at(size_t(row)).id; }

 signals:
  void inputRejected(const QString& message);
  void editStateChanged();

 private:
  struct Row {
    qlonglong key = 0;
    QVariant id;
    std::array<QVariant, 21> values;
  };
  Row readRow(const DrillTableRow& row) const;
  DrillTableRow asRead(int row) const;
  void refreshRow(int row, const DrillTableRow& stored);
  void removeDrillRow(int row);
  QVariant shown(int row, int column) const;

  Catalogue* catalogue_ = nullptr;
  std::vector<Row> rows_;
  int editRow_ = -1;
  std::map<int, QVariant> pending_;  // column → new value
};

}  // namespace virdal
