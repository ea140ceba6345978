#pragma once
// The drill table: every stored drill in one grid over Запрос1, with a find
// field over it (Ctrl+F; the rows filtered as one types), columns sorted by a
// header click (again: reversed), and a navigator (first, prior, next, last,
// delete, edit, post, cancel, refresh).

#include <QDialog>
#include <QTableView>

#include <array>

class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

namespace virdal {

class CatalogueConnection;
class DrillTableModel;

// The grid: lets the navigator commit or drop the cell being typed.
class DrillGrid : public QTableView {
  Q_OBJECT
 public:
  using QTableView::QTableView;
  // The open cell editor's text goes to the model.
  void commitOpenEditor();
  // The open cell editor is closed without its text.
  void dropOpenEditor();
};

// Escape cancels: it drops the pending edit of a row; with nothing pending it
// closes the window. Closing the window with a pending edit asks whether to
// save it.
class DrillTableWindow : public QDialog {
  Q_OBJECT
 public:
  // The navigator's buttons, left to right.
  enum NavigatorButton { First, Prior, Next, Last, Delete, Edit, Post, Cancel, Refresh };

  // `catalogue` is the design window's: the table reads and writes through it.
  explicit DrillTableWindow(CatalogueConnection& catalogue, QWidget* parent = nullptr);
  ~DrillTableWindow() override;

  // The grid's rows and the navigator.
  DrillTableModel* rows() const { return rows_; }
  DrillGrid* grid() const { return grid_; }
  QToolButton* navigatorButton(NavigatorButton b) const { return buttons_[b]; }
  // The find field and what it found ("Найдено: …", or that nothing was).
  QLineEdit* findField() const { return findField_; }
  QLabel* foundLabel() const { return foundLabel_; }
  // The current row, or -1.
  int currentRow() const;

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Every showing reads the catalogue afresh.
  void readRows();
  // The navigator's action, as a click on its button.
  void navigate(NavigatorButton b);
  QString deleteQuestion(int row) const;
  void updateNavigator();
  // The rows the find field's text finds; the count or the miss told.
  void applyFind();
  void tellFound();
  void currentRowChanged(const QModelIndex& current, const QModelIndex& previous);
  void goToRow(int row);
  // Posts pending edits before leaving; false (error shown) when refused.
  bool postBeforeLeaving();
  // Before the window closes: a pending edit is saved, dropped or kept, as
  // the user answers; false when the window is to stay open.
  bool settlePendingEdit();

  CatalogueConnection& catalogue_;
  DrillTableModel* rows_ = nullptr;  // the rows of Запрос1
  DrillGrid* grid_ = nullptr;
  QLineEdit* findField_ = nullptr;
  QLabel* foundLabel_ = nullptr;
  QTimer* findTimer_ = nullptr;  // the find runs once typing pauses
  std::array<QToolButton*, 9> buttons_{};
  bool restoringRow_ = false;
};

}  // namespace virdal
