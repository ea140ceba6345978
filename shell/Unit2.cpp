#include "Unit2.h"

#include "DrillTableModel.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "SiteLabel.h"
#include "Unit1.h"
#include "Unit4.h"

#include "WindowLook.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace virdal {

TForm2* Form2 = nullptr;

void DrillGrid::commitOpenEditor() {
  if (QWidget* editor = indexWidget(currentIndex())) {
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

void DrillGrid::dropOpenEditor() {
  if (QWidget* editor = indexWidget(currentIndex()))
    closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  Form2 = this;
  setObjectName("Form2");
  UseWindowFont(this);
  setWindowTitle(QStringLiteral("Таблица сверл"));
  setModal(true);
  setFixedSize(869, 378);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  ADOQuery1 = new DrillTableModel(this);
  DBGrid1 = new DrillGrid(this);
  DBGrid1->setModel(ADOQuery1);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
  DBGrid1->verticalHeader()->setDefaultSectionSize(20);
  DBGrid1->verticalHeader()->setFixedWidth(14);
  for (size_t c = 0; c < kDrillColumns.size(); ++c)
    DBGrid1->horizontalHeader()->resizeSection(int(c), kDrillColumns[c].width);
  column->addWidget(DBGrid1, 1);

  DBNavigator2 = new QWidget(this);
  DBNavigator2->setFixedHeight(25);
  auto* row = new QHBoxLayout(DBNavigator2);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  struct Face {
    const char* glyph;
    const char* hint;
  };
  const Face faces[9] = {
      {"|◀", "Первая запись"},       {"◀", "Предыдущая запись"},  {"▶", "Следующая запись"},
      {"▶|", "Последняя запись"},    {"−", "Удалить запись"},      {"▲", "Изменить запись"},
      {"✔", "Сохранить изменения"}, {"✘", "Отменить изменения"}, {"↻", "Обновить данные"}};
  for (int b = 0; b < 9; ++b) {
    auto* button = new QToolButton(DBNavigator2);
    button->setText(QString::fromUtf8(faces[b].glyph));
    button->setToolTip(QString::fromUtf8(faces[b].hint));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(button);
    buttons_[size_t(b)] = button;
    connect(button, &QToolButton::clicked, this, [this, b] { Navigate(NavigateButton(b)); });
  }
  column->addWidget(DBNavigator2);

  Panel3 = new QFrame(this);
  Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel3->setFixedHeight(40);
  Label1 = new SiteLabel(Panel3);
  Label1->move(48, 5);
  column->addWidget(Panel3);

  connect(Label1, &SiteLabel::clicked, this, &TForm2::Label1Click);
  connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TForm2::CurrentRowChanged);
  connect(ADOQuery1, &DrillTableModel::editStateChanged, this, &TForm2::UpdateNavigator);
  connect(ADOQuery1, &DrillTableModel::inputRejected, this,
          [this](const QString& m) { ErrorMessage(this, m); }, Qt::QueuedConnection);
  UpdateNavigator();

  if (const QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

TForm2::~TForm2() {
  if (Form2 == this) Form2 = nullptr;
}

int TForm2::CurrentRow() const { return DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : -1; }

void TForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

// Every showing reads the catalogue afresh, in ключ order, first row current.
void TForm2::FormActivate() {
  try {
    if (!Form4) throw std::runtime_error("Окно проектирования не создано.");
    Catalogue& catalogue = Form4->Connection();
    ADOQuery1->setCatalogue(&catalogue);
    ADOQuery1->reload();
    GoToRow(0);
  } catch (const std::exception& e) {
    ADOQuery1->clear();
    ErrorMessage(this, QString::fromUtf8(e.what()));
  }
  UpdateNavigator();
}

void TForm2::GoToRow(int row) {
  const int rows = ADOQuery1->rowCount();
  if (rows == 0) return;
  row = std::clamp(row, 0, rows - 1);
  const int column = std::max(0, DBGrid1->currentIndex().column());
  DBGrid1->setCurrentIndex(ADOQuery1->index(row, column));
  DBGrid1->scrollTo(ADOQuery1->index(row, column));
}

void TForm2::CurrentRowChanged(const QModelIndex& current, const QModelIndex& previous) {
  if (restoringRow_ || !ADOQuery1->isEditing() || current.row() == ADOQuery1->editingRow()) {
    UpdateNavigator();
    return;
  }
  // Leaving an edited row posts it; a refused post keeps the row current.
  try {
    ADOQuery1->post();
  } catch (const std::exception& e) {
    // A drill deleted meanwhile has left the table: there is no row to keep.
    if (ADOQuery1->isEditing()) {
      restoringRow_ = true;
      DBGrid1->setCurrentIndex(previous.isValid() ? previous : ADOQuery1->index(ADOQuery1->editingRow(), 0));
      restoringRow_ = false;
    }
    ErrorMessage(this, QString::fromUtf8(e.what()));
  }
  UpdateNavigator();
}

bool TForm2::PostBeforeLeaving() {
  DBGrid1->commitOpenEditor();
  if (!ADOQuery1->isEditing()) return true;
  try {
    ADOQuery1->post();
    return true;
  } catch (const std::exception& e) {
    ErrorMessage(this, QString::fromUtf8(e.what()));
    return false;
  }
}

void TForm2::Navigate(NavigateButton b) {
  const int row = CurrentRow();
  try {
    switch (b) {
      case nbFirst: GoToRow(0); break;
      case nbPrior: GoToRow(row - 1); break;
      case nbNext: GoToRow(row + 1); break;
      case nbLast: GoToRow(ADOQuery1->rowCount() - 1); break;
      case nbDelete:
        if (row < 0) break;
        if (!AskConfirmation(this, QStringLiteral("Удалить запись?"))) break;
        DBGrid1->dropOpenEditor();
        ADOQuery1->deleteRow(row);
        GoToRow(row);
        break;
      case nbEdit:
        if (row < 0) break;
        ADOQuery1->beginEdit(row);
        DBGrid1->edit(DBGrid1->currentIndex());
        break;
      case nbPost:
        DBGrid1->commitOpenEditor();
        ADOQuery1->post();
        break;
      case nbCancel:
        DBGrid1->dropOpenEditor();
        ADOQuery1->cancel();
        break;
      case nbRefresh: {
        if (!PostBeforeLeaving()) break;
        ADOQuery1->reload();
        GoToRow(row);
        break;
      }
    }
  } catch (const std::exception& e) {
    ErrorMessage(this, QString::fromUtf8(e.what()));
  }
  UpdateNavigator();
}

void TForm2::UpdateNavigator() {
  const int rows = ADOQuery1->rowCount();
  const int row = CurrentRow();
  const bool editing = ADOQuery1->isEditing();
  buttons_[nbFirst]->setEnabled(rows > 0 && row > 0);
  buttons_[nbPrior]->setEnabled(rows > 0 && row > 0);
  buttons_[nbNext]->setEnabled(rows > 0 && row < rows - 1);
  buttons_[nbLast]->setEnabled(rows > 0 && row < rows - 1);
  buttons_[nbDelete]->setEnabled(rows > 0);
  buttons_[nbEdit]->setEnabled(rows > 0 && !editing);
  buttons_[nbPost]->setEnabled(editing);
  buttons_[nbCancel]->setEnabled(editing);
  buttons_[nbRefresh]->setEnabled(!editing);
}

// Closing the window (its frame, Escape) posts a pending edit first; a refused
// post keeps the window open until the edit is cancelled.
void TForm2::reject() {
  if (PostBeforeLeaving()) QDialog::reject();
}

void TForm2::Label1Click() {
  if (Form1) Form1->OpenWebPage(WebPageAddress());
}

}  // namespace virdal
