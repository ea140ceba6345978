#include "shell/DrillTableWindow.h"

#include "shell/CatalogueConnection.h"
#include "shell/DrillTableModel.h"
#include "shell/MessageBoxes.h"
#include "shell/SiteLabel.h"
#include "shell/WindowLook.h"
#include "shell/WindowPlaces.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace virdal {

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

DrillTableWindow::DrillTableWindow(CatalogueConnection& catalogue, QWidget* parent)
    : QDialog(parent), catalogue_(catalogue) {
  setObjectName("drillTableWindow");
  UseWindowFont(this);
  setWindowTitle(QStringLiteral("Таблица сверл"));
  setModal(true);
  setFixedSize(869, 378);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The find: a field over the grid and what it found beside it.
  auto* findRow = new QWidget(this);
  auto* findLayout = new QHBoxLayout(findRow);
  findLayout->setContentsMargins(4, 2, 4, 2);
  findLayout->setSpacing(6);
  auto* findCaption = new QLabel(QStringLiteral("Найти:"), findRow);
  findField_ = new QLineEdit(findRow);
  findField_->setObjectName("findField");
  findField_->setClearButtonEnabled(true);
  findField_->setPlaceholderText(
      QStringLiteral("обозначение, наименование, материал; Ø: 2,5  2,5×14  >10  2…3 (Ctrl+F)"));
  findField_->setToolTip(QStringLiteral(
      "Начало обозначения (000.000-1), слово из наименования или материала, диаметр (2,5), "
      "диаметр и глубина (2,5×14, ×14), диапазон (>10, <1, 2…3, 2 - 3)"));
  foundLabel_ = new QLabel(findRow);
  foundLabel_->setObjectName("foundLabel");
  foundLabel_->setMinimumWidth(220);
  findLayout->addWidget(findCaption);
  findLayout->addWidget(findField_, 1);
  findLayout->addWidget(foundLabel_);
  column->addWidget(findRow);
  findTimer_ = new QTimer(this);
  findTimer_->setSingleShot(true);
  findTimer_->setInterval(150);
  connect(findTimer_, &QTimer::timeout, this, &DrillTableWindow::applyFind);
  connect(findField_, &QLineEdit::textChanged, findTimer_, qOverload<>(&QTimer::start));
  // Return finds at once.
  connect(findField_, &QLineEdit::returnPressed, this, &DrillTableWindow::applyFind);
  auto* findKey = new QShortcut(QKeySequence::Find, this);
  connect(findKey, &QShortcut::activated, this, [this] {
    findField_->setFocus(Qt::ShortcutFocusReason);
    findField_->selectAll();
  });

  rows_ = new DrillTableModel(this);
  grid_ = new DrillGrid(this);
  grid_->setObjectName("drillGrid");
  grid_->setModel(rows_);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  grid_->verticalHeader()->setDefaultSectionSize(20);
  grid_->verticalHeader()->setFixedWidth(14);
  for (size_t c = 0; c < kDrillColumns.size(); ++c)
    grid_->horizontalHeader()->resizeSection(int(c), kDrillColumns[c].width);
  // A header click sorts by the column (by value), a second one reverses;
  // no indicator: the rows in ключ order.
  grid_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  grid_->horizontalHeader()->setSortIndicatorShown(true);
  grid_->horizontalHeader()->setSectionsClickable(true);
  grid_->setSortingEnabled(true);
  connect(grid_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] {
    goToRow(0);
    tellFound();
    updateNavigator();
  });
  column->addWidget(grid_, 1);

  auto* navigator = new QWidget(this);
  navigator->setFixedHeight(25);
  auto* row = new QHBoxLayout(navigator);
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
    auto* button = new QToolButton(navigator);
    button->setText(QString::fromUtf8(faces[b].glyph));
    button->setToolTip(QString::fromUtf8(faces[b].hint));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(button);
    buttons_[size_t(b)] = button;
    connect(button, &QToolButton::clicked, this, [this, b] { navigate(NavigatorButton(b)); });
  }
  column->addWidget(navigator);

  column->addWidget(MakeSitePanel(this, 40, {48, 5}));

  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &DrillTableWindow::currentRowChanged);
  connect(rows_, &DrillTableModel::editStateChanged, this, &DrillTableWindow::updateNavigator);
  connect(rows_, &DrillTableModel::inputRejected, this,
          [this](const QString& m) { ErrorMessage(this, m); }, Qt::QueuedConnection);
  updateNavigator();

  PlaceWindow(this, "DrillTableWindow");
}

DrillTableWindow::~DrillTableWindow() = default;

int DrillTableWindow::currentRow() const {
  return grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
}

void DrillTableWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  readRows();
}

// Every showing reads the catalogue afresh, in ключ order, first row current,
// the find field empty.
void DrillTableWindow::readRows() {
  findTimer_->stop();
  {
    const QSignalBlocker quiet(findField_);
    findField_->clear();
  }
  rows_->resetFindAndOrder();
  {
    const QSignalBlocker quiet(grid_->horizontalHeader());
    grid_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  }
  try {
    Catalogue& catalogue = catalogue_.get();
    rows_->setCatalogue(&catalogue);
    rows_->reload();
    goToRow(0);
  } catch (const std::exception& e) {
    rows_->clear();
    ErrorMessage(this, FailureText(e));
  }
  tellFound();
  updateNavigator();
}

void DrillTableWindow::applyFind() {
  findTimer_->stop();
  if (findField_->text() == rows_->find()) return;
  grid_->commitOpenEditor();
  try {
    rows_->setFind(findField_->text());
    goToRow(0);
  } catch (const std::exception& e) {
    ErrorMessage(this, FailureText(e));
  }
  tellFound();
  updateNavigator();
}

void DrillTableWindow::tellFound() {
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  const int n = rows_->rowCount();
  if (rows_->find().trimmed().isEmpty())
    foundLabel_->setText(QStringLiteral("Сверл: %1").arg(russian.toString(n)));
  else if (n == 0)
    foundLabel_->setText(QStringLiteral("Не найдено: «%1»").arg(rows_->find().trimmed()));
  else
    foundLabel_->setText(QStringLiteral("Найдено: %1").arg(russian.toString(n)));
}

void DrillTableWindow::goToRow(int row) {
  const int rows = rows_->rowCount();
  if (rows == 0) return;
  row = std::clamp(row, 0, rows - 1);
  const int column = std::max(0, grid_->currentIndex().column());
  grid_->setCurrentIndex(rows_->index(row, column));
  grid_->scrollTo(rows_->index(row, column));
}

void DrillTableWindow::currentRowChanged(const QModelIndex& current, const QModelIndex& previous) {
  if (restoringRow_ || !rows_->isEditing() || current.row() == rows_->editingRow()) {
    updateNavigator();
    return;
  }
  // Leaving an edited row posts it; a refused post keeps the row current.
  try {
    rows_->post();
  } catch (const std::exception& e) {
    // A drill deleted meanwhile has left the table: there is no row to keep.
    if (rows_->isEditing()) {
      restoringRow_ = true;
      grid_->setCurrentIndex(previous.isValid() ? previous : rows_->index(rows_->editingRow(), 0));
      restoringRow_ = false;
    }
    ErrorMessage(this, FailureText(e));
  }
  updateNavigator();
}

bool DrillTableWindow::postBeforeLeaving() {
  grid_->commitOpenEditor();
  if (!rows_->isEditing()) return true;
  try {
    rows_->post();
    return true;
  } catch (const std::exception& e) {
    ErrorMessage(this, FailureText(e));
    return false;
  }
}

// «Удалить запись?» with the drill it deletes, so that a wrong row is seen
// before it is gone.
QString DrillTableWindow::deleteQuestion(int row) const {
  QString designation;
  for (size_t c = 0; c < kDrillColumns.size(); ++c)
    if (QString::fromUtf8(kDrillColumns[c].name) == QStringLiteral("обозначение_детали"))
      designation = rows_->index(row, int(c)).data().toString().trimmed();
  const QString id = rows_->idOf(row).toString().trimmed();
  QString what = designation.isEmpty() ? QStringLiteral("без обозначения")
                                       : QStringLiteral("«%1»").arg(designation);
  if (!id.isEmpty()) what += QStringLiteral(" (id %1)").arg(id);
  return QStringLiteral("Удалить запись? Сверло %1 будет удалено из каталога.").arg(what);
}

void DrillTableWindow::navigate(NavigatorButton b) {
  const int row = currentRow();
  try {
    switch (b) {
      case First: goToRow(0); break;
      case Prior: goToRow(row - 1); break;
      case Next: goToRow(row + 1); break;
      case Last: goToRow(rows_->rowCount() - 1); break;
      case Delete:
        if (row < 0) break;
        if (!AskConfirmationDefaultNo(this, deleteQuestion(row))) break;
        grid_->dropOpenEditor();
        rows_->deleteRow(row);
        goToRow(row);
        tellFound();
        break;
      case Edit:
        if (row < 0) break;
        rows_->beginEdit(row);
        grid_->edit(grid_->currentIndex());
        break;
      case Post:
        grid_->commitOpenEditor();
        rows_->post();
        break;
      case Cancel:
        grid_->dropOpenEditor();
        rows_->cancel();
        break;
      case Refresh: {
        if (!postBeforeLeaving()) break;
        rows_->reload();
        goToRow(row);
        tellFound();
        break;
      }
    }
  } catch (const std::exception& e) {
    ErrorMessage(this, FailureText(e));
  }
  updateNavigator();
}

void DrillTableWindow::updateNavigator() {
  const int rows = rows_->rowCount();
  const int row = currentRow();
  const bool editing = rows_->isEditing();
  buttons_[First]->setEnabled(rows > 0 && row > 0);
  buttons_[Prior]->setEnabled(rows > 0 && row > 0);
  buttons_[Next]->setEnabled(rows > 0 && row < rows - 1);
  buttons_[Last]->setEnabled(rows > 0 && row < rows - 1);
  buttons_[Delete]->setEnabled(rows > 0);
  buttons_[Edit]->setEnabled(rows > 0 && !editing);
  buttons_[Post]->setEnabled(editing);
  buttons_[Cancel]->setEnabled(editing);
  buttons_[Refresh]->setEnabled(!editing);
}

void DrillTableWindow::keyPressEvent(QKeyEvent* event) {
  // An open cell editor takes its own Escape (the cell goes back to what it
  // held); here Escape drops the row's pending edit and the window stays.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
      rows_->isEditing()) {
    navigate(Cancel);
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool DrillTableWindow::settlePendingEdit() {
  grid_->commitOpenEditor();
  if (!rows_->hasPendingEdits()) {
    rows_->cancel();  // an edit state without changes
    updateNavigator();
    return true;
  }
  switch (AskYesNoCancel(this, QStringLiteral("Сохранить изменения?"))) {
    case QMessageBox::Yes:
      return postBeforeLeaving();
    case QMessageBox::No:
      navigate(Cancel);
      return true;
    default:
      return false;
  }
}

// Closing the window (its frame's button, or Escape with nothing pending).
void DrillTableWindow::reject() {
  if (settlePendingEdit()) QDialog::reject();
}

}  // namespace virdal
