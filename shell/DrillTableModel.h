#pragma once
// The rows of the view Запрос1 for the drill table: one row a drill, its id,
// the catalogue columns and the 14 sizes. The rows shown are those a typed
// find gives (all of them without one), in the order of a column; the
// catalogue finds, sorts and counts them, and the rows are read a page at a
// time as the grid shows them, so that a catalogue of any size opens at once.
// Edits stay pending on their row until post() has the catalogue write them,
// or cancel() drops them. A write is refused when another user changed or
// deleted the drill since its row was read: the row then shows what the
// catalogue holds.

#include <QAbstractTableModel>

#include "store/Catalogue.h"
#include "store/DrillFind.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace virdal {

class Catalogue;
struct DrillTableRow;

struct DrillColumn {
  enum Kind { Integer, Text, Real, Id };  // Id: given by the database, not editable
  const char* name;   // column of Запрос1 (UTF-8)
  const char* title;  // header of the grid: a word and the unit
  int width;
  Kind kind;
};

// The grid's columns, left to right (id first); ключ is read but not shown.
extern const std::array<DrillColumn, 22> kDrillColumns;

class DrillTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit DrillTableModel(QObject* parent = nullptr);

  // The catalogue of the rows. It is opened for each read, post and
  // deletion only: the rows are kept here while the window waits.
  void setCatalogue(Catalogue* catalogue) { catalogue_ = catalogue; }
  // Finds the rows anew (the find and the order kept); drops pending edits.
  // Throws std::runtime_error (rows cleared) when the view cannot be read.
  void reload();
  void clear();
  // The rows that `typed` finds (ParseDrillFind), in the current order; a
  // pending edit is posted first (a refusal throws, the rows unchanged).
  void setFind(const QString& typed);
  const QString& find() const { return typed_; }
  // The whole list in ключ order again, without reading (the next reload reads).
  void resetFindAndOrder();
  // A header click: the rows in the order of `column`; -1 is ключ order.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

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

  qlonglong keyOf(int row) const { return rowAt(row).key; }
  QVariant idOf(int row) const { return rowAt(row).values[0]; }

 signals:
  void inputRejected(const QString& message);
  void editStateChanged();

 private:
  struct Row {
    qlonglong key = 0;
    std::array<QVariant, 22> values;  // kDrillColumns
  };
  Row readRow(const DrillTableRow& row) const;
  DrillTableRow asRead(int row) const;
  void refreshRow(int row, const DrillTableRow& stored);
  void removeDrillRow(int row);
  void leaveEdit();
  QVariant shown(int row, int column) const;
  // The row at `row`, read with its page when not in memory (an empty row
  // where the read failed: the failure is told once).
  const Row& rowAt(int row) const;
  Row& editableRow(int row);
  // Runs the find and the order; rows cleared and the message thrown on failure.
  void runFind();

  Catalogue* catalogue_ = nullptr;
  std::unique_ptr<DrillTableFind> found_;
  QString typed_;
  DrillOrder order_;
  int rows_ = 0;
  // Pages of rows read, by page number; forgotten all at once past a limit.
  mutable std::map<qint64, std::vector<Row>> pages_;
  mutable bool readFailed_ = false;
  int editRow_ = -1;
  std::optional<Row> edited_;        // the edited row, kept while its page is forgotten
  std::map<int, QVariant> pending_;  // column → new value
};

}  // namespace virdal
