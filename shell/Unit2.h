#pragma once
// The drill table: every stored drill in one grid over Запрос1, with a
// navigator (first, prior, next, last, delete, edit, post, cancel, refresh).

#include <QDialog>
#include <QTableView>

#include <array>

class QFrame;
class QToolButton;

namespace virdal {

class DrillTableModel;
class SiteLabel;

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

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  enum NavigateButton { nbFirst, nbPrior, nbNext, nbLast, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };

  explicit TForm2(QWidget* parent = nullptr);
  ~TForm2() override;

  DrillTableModel* ADOQuery1 = nullptr;  // the rows of Запрос1
  DrillGrid* DBGrid1 = nullptr;
  QWidget* DBNavigator2 = nullptr;
  QFrame* Panel3 = nullptr;
  SiteLabel* Label1 = nullptr;

  QToolButton* NavigatorButton(NavigateButton b) const { return buttons_[b]; }
  // The navigator's action, as a click on its button.
  void Navigate(NavigateButton b);

  void FormActivate();
  void Label1Click();

  int CurrentRow() const;

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void UpdateNavigator();
  void CurrentRowChanged(const QModelIndex& current, const QModelIndex& previous);
  void GoToRow(int row);
  // Posts pending edits before leaving; false (error shown) when refused.
  bool PostBeforeLeaving();

  std::array<QToolButton*, 9> buttons_{};
  bool restoringRow_ = false;
};

extern TForm2* Form2;

}  // namespace virdal
