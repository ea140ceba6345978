#include "shell/DesignWindow.h"
#include "shell/GuideWindow.h"

#include "shell/CadLinkFactory.h"
#include "app/DesignDrill.h"
#include "app/DrawDrill.h"
#include "shell/DrillListFind.h"
#include "shell/DrillListModel.h"
#include "shell/DrawingWindowLink.h"
#include "shell/ModelMassPanel.h"
#include "app/GeometryWarning.h"
#include "app/ImportCatalogue.h"
#include "shell/MessageBoxes.h"
#include "shell/Settings.h"
#include "shell/SiteLabel.h"
#include "sizing/SizeCalculation.h"
#include "shell/WindowLook.h"
#include "shell/WindowPlaces.h"
#include "shell/CatalogueDialog.h"
#include "shell/SettingsDialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QStatusBar>
#include <QListView>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPoint>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <utility>

namespace virdal {

namespace {

constexpr int kClientWidth = 782;
constexpr int kClientHeight = 738;
// The picture's place in its group box at the design size, and the height of
// the command panel below it.
constexpr int kPictureX = 2, kPictureY = 18, kPictureWidth = 774, kPictureHeight = 517;
constexpr int kCommandPanelHeight = 34;
constexpr int kPictureBoxBorder = 2;

// The design places (x, y within the picture's group box) of the labels of
// р1 … р14, each next to the dimension it names.
const std::array<QPoint, 14> kSizeLabelPlaces = {
    QPoint(301, 302), QPoint(198, 152), QPoint(174, 70), QPoint(334, 40), QPoint(582, 120),
    QPoint(504, 70),  QPoint(81, 120),  QPoint(181, 95), QPoint(254, 94), QPoint(447, 256),
    QPoint(126, 385), QPoint(327, 448), QPoint(49, 448), QPoint(492, 480)};

// Where the mass from the model stands: the free field left of view B.
constexpr QPoint kMassPanelPlace(12, 200);

const char* const kExitQuestion = "Вы уверены что хотите выйти из программы? ";

std::function<QString(QWidget*)>& ImportFileChooser() {
  static std::function<QString(QWidget*)> chooser;
  return chooser;
}

DesignWindow::DrawingsExportChooser& ExportChooser() {
  static DesignWindow::DrawingsExportChooser chooser;
  return chooser;
}

QString MessageOf(const std::exception& e) { return FailureText(e); }

QLabel* MakeSizeLabel(QWidget* parent, int n) {
  auto* l = new QLabel(QStringLiteral("xxx"), parent);
  l->setObjectName(QStringLiteral("sizeLabel%1").arg(n));
  l->setStyleSheet("QLabel { color: white; background: black; font-weight: bold; }");
  l->adjustSize();
  return l;
}

template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

void DesignWindow::SetImportFileChooser(std::function<QString(QWidget*)> chooser) {
  ImportFileChooser() = std::move(chooser);
}

void DesignWindow::SetDrawingsExportChooser(DrawingsExportChooser chooser) {
  ExportChooser() = std::move(chooser);
}

template <class F>
bool DesignWindow::guarded(F&& work) {
  try {
    work();
    return true;
  } catch (const std::exception& e) {
    ErrorMessage(this, MessageOf(e));
  } catch (...) {
    ErrorMessage(this, QStringLiteral("Неизвестная ошибка."));
  }
  return false;
}

DesignWindow::DesignWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("designWindow");
  UseWindowFont(this);
  setWindowTitle(QStringLiteral("Проектирование сверла"));
  buildControls();
  buildMenu();
  // A new catalogue has its own note (with what to do about it); the rest
  // (the view's repair, a network file system, repeated designations,
  // indexes a user may not add) is told as the store words it. The notice
  // comes in the middle of a job: it is shown once the job is done and the
  // file let go.
  catalogue_.setNoticeHandler([this](const CatalogueNotice& notice) {
    if (notice.kind == CatalogueNotice::Kind::Created) return;
    QMetaObject::invokeMethod(
        this, [this, text = notice.text] { InformationMessage(this, text); }, Qt::QueuedConnection);
  });
  // The status bar tells what a calculation stored or chose, and a miss of
  // the list's find, at its left; the catalogue's place stays at its right end.
  statusBar()->setObjectName("designStatus");
  statusBar()->setSizeGripEnabled(false);
  catalogueLabel_ = Named(new QLabel(this), "catalogueLabel");
  statusBar()->addPermanentWidget(catalogueLabel_);
  nameDrawingCommands();
  resize(kClientWidth,
         kClientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
  PlaceWindow(this, "DesignWindow");
}

// The list reads from the catalogue, which goes before the list's widget.
DesignWindow::~DesignWindow() { drillModel_->clear(); }

void DesignWindow::buildControls() {
  auto* frame = new QGroupBox(this);
  setCentralWidget(frame);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(8);

  inputBox_ = Named(new QGroupBox(QStringLiteral("Исходные  данные"), frame), "inputBox");
  inputBox_->setFixedHeight(107);
  column->addWidget(inputBox_);

  newDrillButton_ = Named(new QRadioButton(QStringLiteral("Спроектировать новое сверло"), inputBox_),
                          "newDrillButton");
  newDrillButton_->move(13, 26);
  newDrillButton_->adjustSize();
  earlierDrillButton_ = Named(
      new QRadioButton(QStringLiteral("Выбрать ранее проектируемое сверло"), inputBox_),
      "earlierDrillButton");
  earlierDrillButton_->move(13, 78);
  earlierDrillButton_->adjustSize();
  auto* diameterLabel = new QLabel(QStringLiteral("Диаметр отверстия (мм):"), inputBox_);
  diameterLabel->move(293, 19);
  diameterLabel->adjustSize();
  diameterEdit_ = Named(new QLineEdit(inputBox_), "diameterEdit");
  diameterEdit_->setGeometry(447, 17, 67, 21);
  auto* depthLabel = new QLabel(QStringLiteral("Глубина отверстия (мм):"), inputBox_);
  depthLabel->move(293, 45);
  depthLabel->adjustSize();
  depthEdit_ = Named(new QLineEdit(inputBox_), "depthEdit");
  depthEdit_->setGeometry(447, 43, 67, 21);
  drillList_ = Named(new QComboBox(inputBox_), "drillList");
  drillList_->setEditable(true);
  drillList_->setInsertPolicy(QComboBox::NoInsert);
  drillList_->setCompleter(nullptr);
  // The rows are read as they are shown: nothing may measure every entry.
  drillList_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  drillModel_ = new DrillListModel(drillList_);
  drillList_->setModel(drillModel_);
  if (auto* rows = qobject_cast<QListView*>(drillList_->view())) rows->setUniformItemSizes(true);
  drillList_->setGeometry(293, 75, 320, 21);
  connect(drillModel_, &DrillListModel::readFailed, this,
          [this](const QString& message) { ErrorMessage(this, message); });
  // The find beside the list: the drill table's find, its drills chosen in the list.
  drillFind_ = new DrillListFind([this]() -> Catalogue& { return catalogue_.get(); }, inputBox_);
  drillFind_->setGeometry(620, 75, 130, 21);
  connect(drillFind_, &DrillListFind::found, this,
          [this](int id, const QString& designation, qint64 at, qint64 count) {
            if (!guarded([&] { chooseStoredDrill(DesignedDrill{id, 0, designation}); })) return;
            drillFind_->setFocus(Qt::OtherFocusReason);
            statusBar()->showMessage(QStringLiteral("Найдено: %1 из %2 — %3 (id %4); Enter — следующее")
                                         .arg(at + 1)
                                         .arg(count)
                                         .arg(designation)
                                         .arg(id));
          });
  connect(drillFind_, &DrillListFind::missed, this, [this](const QString& typed) {
    statusBar()->showMessage(QStringLiteral("Не найдено: «%1»").arg(typed));
  });
  connect(drillFind_, &DrillListFind::failed, this, [this](const QString& message) { ErrorMessage(this, message); });

  pictureBox_ = Named(new QGroupBox(QStringLiteral("GroupBox2"), frame), "pictureBox");
  column->addWidget(pictureBox_, 1);
  pictureBackdrop_ = new QWidget(pictureBox_);
  pictureBackdrop_->setAutoFillBackground(true);
  QPalette white = pictureBackdrop_->palette();
  white.setColor(QPalette::Window, Qt::white);
  pictureBackdrop_->setPalette(white);
  picture_ = Named(MakePictureLabel(":/drill_views.png", pictureBox_), "picture");
  for (int n = 1; n <= 14; ++n) sizeLabels_[n - 1] = MakeSizeLabel(pictureBox_, n);

  commandPanel_ = new QFrame(pictureBox_);
  commandPanel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  calculateButton_ =
      Named(new QPushButton(QStringLiteral("Рассчитать сверло"), commandPanel_), "calculateButton");
  calculateButton_->setGeometry(11, 6, 200, 25);
  drawButton_ =
      Named(new QPushButton(QStringLiteral("Вычертить в AutoCad"), commandPanel_), "drawButton");
  drawButton_->setGeometry(228, 5, 216, 25);
  closeCadButton_ =
      Named(new QPushButton(QStringLiteral("Закрыть AutoCad "), commandPanel_), "closeCadButton");
  closeCadButton_->setGeometry(462, 5, 200, 25);
  closeCadButton_->setEnabled(false);
  // What the window has to say about the drill shown (one that cannot be
  // drawn), over the foot of the picture; hidden while there is nothing.
  drillNote_ = Named(new QLabel(pictureBox_), "drillNote");
  drillNote_->setWordWrap(true);
  drillNote_->setAutoFillBackground(true);
  QPalette notePalette = drillNote_->palette();
  notePalette.setColor(QPalette::Window, QColor(255, 244, 200));
  notePalette.setColor(QPalette::WindowText, Qt::black);
  drillNote_->setPalette(notePalette);
  drillNote_->setMargin(3);
  drillNote_->hide();
  massPanel_ = new ModelMassPanel([this]() -> Catalogue& { return catalogue_.get(); }, pictureBox_);
  pictureBox_->installEventFilter(this);

  column->addWidget(MakeSitePanel(frame, 40, {24, 5}));

  QWidget::setTabOrder(newDrillButton_, earlierDrillButton_);
  QWidget::setTabOrder(earlierDrillButton_, drillList_);
  QWidget::setTabOrder(drillList_, diameterEdit_);
  QWidget::setTabOrder(diameterEdit_, depthEdit_);
  QWidget::setTabOrder(depthEdit_, drawButton_);
  QWidget::setTabOrder(drawButton_, closeCadButton_);
  QWidget::setTabOrder(closeCadButton_, calculateButton_);
  // The list's find works in either mode: it comes last, so that the way
  // between a mode, its list and the hole's edits stays as it was.
  QWidget::setTabOrder(calculateButton_, drillFind_);

  connect(newDrillButton_, &QRadioButton::clicked, this, &DesignWindow::chooseNewDrillMode);
  connect(earlierDrillButton_, &QRadioButton::clicked, this, &DesignWindow::chooseEarlierDrillMode);
  diameterEdit_->installEventFilter(this);
  depthEdit_->installEventFilter(this);
  newDrillButton_->installEventFilter(this);
  earlierDrillButton_->installEventFilter(this);
  connect(depthEdit_, &QLineEdit::textChanged, this, &DesignWindow::depthChanged);
  connect(diameterEdit_, &QLineEdit::textChanged, this, [this] { diameterPlaced_ = false; });
  connect(drillList_, &QComboBox::activated, this, [this] {
    chooseListedDrill();
    keepChosenDrillText();
  });
  connect(drillList_->lineEdit(), &QLineEdit::textEdited, this, &DesignWindow::keepChosenDrillText);
  // The keyboard's keys reach the list itself, which hands them to its text
  // field past the field's event filters: the typing is watched on both.
  drillList_->installEventFilter(this);
  drillList_->lineEdit()->installEventFilter(this);
  connect(calculateButton_, &QPushButton::clicked, this, &DesignWindow::calculateDrill);
  connect(drawButton_, &QPushButton::clicked, this, &DesignWindow::drawDrill);
  connect(closeCadButton_, &QPushButton::clicked, this, &DesignWindow::closeCad);
}

void DesignWindow::buildMenu() {
  QMenuBar* bar = menuBar();
  calculateAction_ = Named(bar->addAction(QStringLiteral("&Рассчитать сверла")), "calculateAction");
  drillTableAction_ = Named(bar->addAction(QStringLiteral("&Таблица сверл")), "drillTableAction");
  drawAction_ = Named(bar->addAction(QStringLiteral("&Вычертить сверло")), "drawAction");
  helpMenu_ = Named(bar->addMenu(QStringLiteral("&Справка")), "helpMenu");
  AddGuideAction(helpMenu_);
  aboutAction_ = Named(helpMenu_->addAction(QStringLiteral("О программе")), "aboutAction");
  exitAction_ = Named(bar->addAction(QStringLiteral("&Закрыть программу")), "exitAction");
  catalogueMenu_ = Named(bar->addMenu(QStringLiteral("&Каталог")), "catalogueMenu");
  openCatalogueAction_ =
      Named(catalogueMenu_->addAction(QStringLiteral("&Открыть…")), "openCatalogueAction");
  openCatalogueAction_->setShortcut(QKeySequence::Open);
  createCatalogueAction_ =
      Named(catalogueMenu_->addAction(QStringLiteral("&Создать…")), "createCatalogueAction");
  createCatalogueAction_->setShortcut(QKeySequence::New);
  recentMenu_ = Named(catalogueMenu_->addMenu(QStringLiteral("&Недавние каталоги")), "recentMenu");
  connect(recentMenu_, &QMenu::aboutToShow, this, &DesignWindow::fillRecentMenu);
  fillRecentMenu();
  catalogueMenu_->addSeparator();
  importAction_ =
      Named(catalogueMenu_->addAction(QStringLiteral("&Импорт каталога .mdb…")), "importAction");
  drawingsAction_ =
      Named(catalogueMenu_->addAction(QStringLiteral("&Чертежи сверл…")), "drawingsAction");
  // A menu item whose command has a button runs the button's handler.
  connect(calculateAction_, &QAction::triggered, this, &DesignWindow::calculateDrill);
  connect(drillTableAction_, &QAction::triggered, this, &DesignWindow::drillTableRequested);
  connect(drawAction_, &QAction::triggered, this, &DesignWindow::drawDrill);
  connect(aboutAction_, &QAction::triggered, this, &DesignWindow::aboutRequested);
  connect(exitAction_, &QAction::triggered, this, &DesignWindow::askToExit);
  connect(importAction_, &QAction::triggered, this, &DesignWindow::importCatalogue);
  connect(openCatalogueAction_, &QAction::triggered, this, [this] { askForCatalogue(false); });
  connect(createCatalogueAction_, &QAction::triggered, this, [this] { askForCatalogue(true); });
  settingsAction_ = Named(bar->addAction(QStringLiteral("&Настройки…")), "settingsAction");
  connect(settingsAction_, &QAction::triggered, this, &DesignWindow::editSettings);
  connect(drawingsAction_, &QAction::triggered, this, &DesignWindow::exportDrawings);
}

// The picture fills its group box below the caption as far as its own
// proportions allow, centred on a white field; each size label keeps its
// place on the picture, so it stays next to the dimension it names.
void DesignWindow::layOutPicture() {
  const int w = pictureBox_->width();
  const int h = pictureBox_->height();
  const int areaWidth = std::max(1, w - 2 * kPictureX);
  const int areaHeight = std::max(1, h - kPictureY - kCommandPanelHeight - kPictureBoxBorder);
  pictureBackdrop_->setGeometry(kPictureX, kPictureY, areaWidth, areaHeight);
  const QSize natural = picture_->pixmap().size();
  const QSize fitted = natural.isEmpty()
                           ? QSize(areaWidth, areaHeight)
                           : natural.scaled(areaWidth, areaHeight, Qt::KeepAspectRatio);
  const QRect place(kPictureX + (areaWidth - fitted.width()) / 2,
                    kPictureY + (areaHeight - fitted.height()) / 2, std::max(1, fitted.width()),
                    std::max(1, fitted.height()));
  picture_->setGeometry(place);
  commandPanel_->setGeometry(kPictureBoxBorder, h - kPictureBoxBorder - kCommandPanelHeight,
                             w - 2 * kPictureBoxBorder, kCommandPanelHeight);
  const int noteHeight = drillNote_->heightForWidth(areaWidth);
  drillNote_->setGeometry(kPictureX, h - kPictureBoxBorder - kCommandPanelHeight - noteHeight,
                          areaWidth, noteHeight);
  // The label places are given on the picture as it was shown at the design
  // size (kPictureWidth × kPictureHeight at kPictureX, kPictureY).
  const double sx = double(place.width()) / kPictureWidth;
  const double sy = double(place.height()) / kPictureHeight;
  for (int i = 0; i < 14; ++i) {
    const QPoint p = kSizeLabelPlaces[i];
    sizeLabels_[i]->move(place.x() + int(std::lround((p.x() - kPictureX) * sx)),
                         place.y() + int(std::lround((p.y() - kPictureY) * sy)));
    sizeLabels_[i]->raise();
  }
  massPanel_->move(place.x() + int(std::lround((kMassPanelPlace.x() - kPictureX) * sx)),
                   place.y() + int(std::lround((kMassPanelPlace.y() - kPictureY) * sy)));
}

bool DesignWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pictureBox_ && event->type() == QEvent::Resize) {
    layOutPicture();
  } else if (watched == depthEdit_ && event->type() == QEvent::KeyPress &&
             (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
              static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter)) {
    // Return in the depth: the depth is read as if left, then the drill is
    // calculated; a refused depth has had its message and stops there.
    readDepth();
    if (!depthProblem_ && calculateButton_->isEnabled()) calculateDrill();
    return true;
  } else if (watched == diameterEdit_ || watched == depthEdit_) {
    // Leaving an edit for another control of the window reads it; a message
    // box, a menu or another application taking the focus does not.
    if (event->type() == QEvent::FocusIn) {
      focusedEdit_ = static_cast<QWidget*>(watched);
    } else if (event->type() == QEvent::FocusOut) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      // An edit disabled by a mode change passes the focus on without being left.
      const bool left = focusedEdit_ == watched && reason != Qt::ActiveWindowFocusReason &&
                        reason != Qt::PopupFocusReason &&
                        static_cast<QWidget*>(watched)->isEnabled() &&
                        !(watched == diameterEdit_ && diameterPlaced_);
      if (watched == diameterEdit_ && reason != Qt::ActiveWindowFocusReason &&
          reason != Qt::PopupFocusReason)
        diameterPlaced_ = false;
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        if (focusedEdit_ == watched) focusedEdit_ = nullptr;
      if (left && !inExit_) {
        inExit_ = true;
        if (watched == diameterEdit_)
          readDiameter();
        else
          readDepth();
        inExit_ = false;
      }
    }
  } else if ((watched == newDrillButton_ || watched == earlierDrillButton_) &&
             event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier)
      if (moveBetweenModes(static_cast<QRadioButton*>(watched), key->key())) return true;
  } else if ((watched == drillList_ || watched == drillList_->lineEdit()) &&
             event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
      if (completeDrillList(typed)) return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// A typed character that makes the text up to the cursor the beginning of an
// entry chooses the first such entry, as a click would; the character is not
// inserted, and the rest of the entry stays selected for further typing.
bool DesignWindow::completeDrillList(const QString& typed) {
  QLineEdit* line = drillList_->lineEdit();
  const int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
  const QString prefix = line->text().left(start) + typed;
  std::optional<int> found;
  // A failed search has shown its error: the key is spent.
  if (!guarded([&] { found = drillModel_->find(prefix); })) return true;
  if (!found) {
    // A miss is told, not passed over; the list keeps the drill it shows.
    statusBar()->showMessage(QStringLiteral("В списке нет сверла, начинающегося с «%1»").arg(prefix));
    return false;
  }
  statusBar()->clearMessage();
  drillList_->setCurrentIndex(*found);
  chooseListedDrill();
  keepChosenDrillText();
  line->setSelection(int(prefix.size()), int(line->text().size() - prefix.size()));
  return true;
}

void DesignWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!activated_) {
    activated_ = true;
    // Right after the window is shown, once per run.
    QTimer::singleShot(0, this, &DesignWindow::resetDesignForm);
  }
}

void DesignWindow::closeEvent(QCloseEvent* event) {
  if (terminating_) {
    event->accept();
    return;
  }
  if (AskInformation(this, QString::fromUtf8(kExitQuestion))) {
    KeepWindowPlace(this);
    terminating_ = true;
    event->accept();
    emit terminateRequested();
  } else {
    event->ignore();
  }
}

void DesignWindow::resetDesignForm() {
  calculateButton_->setEnabled(false);
  drawButton_->setEnabled(false);
  closeCadButton_->setEnabled(false);
  diameterEdit_->setEnabled(false);
  depthEdit_->setEnabled(false);
  drillList_->setEnabled(false);
  newDrillButton_->setAutoExclusive(false);
  earlierDrillButton_->setAutoExclusive(false);
  newDrillButton_->setChecked(false);
  earlierDrillButton_->setChecked(false);
  newDrillButton_->setAutoExclusive(true);
  earlierDrillButton_->setAutoExclusive(true);
  calculateAction_->setEnabled(false);
  drawAction_->setEnabled(false);
  fillDrillList();
}

std::optional<double> DesignWindow::readEditNumber(QLineEdit* edit) {
  const std::optional<double> value = ParseHoleNumber(edit->text().toStdString());
  if (const auto problem = CheckHoleNumber(value, dimensionOf(edit))) {
    Beep();
    InputMessage(this, QString::fromUtf8(HoleInputMessage(*problem)));
    edit->setFocus(Qt::OtherFocusReason);
  }
  return value;
}

HoleDimension DesignWindow::dimensionOf(const QLineEdit* edit) const {
  return edit == depthEdit_ ? HoleDimension::Depth : HoleDimension::Diameter;
}

void DesignWindow::readDiameter() { readHoleSize(diameterEdit_, holeDiameter_, diameterProblem_); }

void DesignWindow::readDepth() { readHoleSize(depthEdit_, holeDepth_, depthProblem_); }

// What the edit last refused is remembered, so that the calculation refuses
// it too (a text that is no number leaves the earlier value in place).
void DesignWindow::readHoleSize(QLineEdit* edit, double& size,
                                std::optional<HoleInputProblem>& problem) {
  const auto v = readEditNumber(edit);
  problem = CheckHoleNumber(v, dimensionOf(edit));
  if (v) size = *v;
}

void DesignWindow::depthChanged() {
  calculateButton_->setEnabled(true);
  calculateAction_->setEnabled(true);
}

void DesignWindow::chooseNewDrillMode() {
  if (!newDrillButton_->isChecked()) return;
  restoreHoleTexts();
  diameterEdit_->setEnabled(true);
  depthEdit_->setEnabled(true);
  drawButton_->setEnabled(false);
  closeCadButton_->setEnabled(false);
  drawAction_->setEnabled(false);
  if (holeDiameter_ != 0 || holeDepth_ != 0) {
    calculateButton_->setEnabled(true);
    calculateAction_->setEnabled(true);
  }
  drillList_->setEnabled(false);
  // The designer types the hole next. Left untouched, the diameter is not
  // read: the designer may well start with the depth.
  diameterPlaced_ = true;
  diameterEdit_->setFocus(Qt::OtherFocusReason);
}

void DesignWindow::chooseEarlierDrillMode() {
  if (!earlierDrillButton_->isChecked()) return;
  diameterEdit_->setEnabled(false);
  depthEdit_->setEnabled(false);
  drillList_->setEnabled(true);
  calculateButton_->setEnabled(false);
  closeCadButton_->setEnabled(false);
  calculateAction_->setEnabled(false);
  if (!drillList_->currentText().isEmpty() && chosenDrillDrawable_) {
    drawButton_->setEnabled(true);
    drawAction_->setEnabled(true);
  }
  focusDrillList();
  // Chosen by an arrow key, the mode button takes the focus back after its
  // click: the list gets it once that is done, as after a mouse click.
  QTimer::singleShot(0, this, [this] {
    if (earlierDrillButton_->isChecked() && drillList_->isEnabled() &&
        QApplication::focusWidget() == earlierDrillButton_)
      focusDrillList();
  });
}

// The list's whole text selected, as Tab leaves it: a designation typed at
// once replaces the drill shown instead of being appended to it.
void DesignWindow::focusDrillList() {
  drillList_->setFocus(Qt::OtherFocusReason);
  drillList_->lineEdit()->selectAll();
}

// Up and Down (Left and Right) between the two mode buttons choose the mode
// they move to, also at the start when neither is chosen yet.
bool DesignWindow::moveBetweenModes(QRadioButton* from, int key) {
  QRadioButton* to = nullptr;
  if (key == Qt::Key_Down || key == Qt::Key_Right)
    to = earlierDrillButton_;
  else if (key == Qt::Key_Up || key == Qt::Key_Left)
    to = newDrillButton_;
  if (!to) return false;
  if (to != from) to->setFocus(key == Qt::Key_Down || key == Qt::Key_Right ? Qt::TabFocusReason
                                                                         : Qt::BacktabFocusReason);
  if (!to->isChecked()) to->click();
  return true;
}

void DesignWindow::chooseListedDrill() {
  guarded([&] {
    drawButton_->setEnabled(chosenDrillDrawable_);
    drawAction_->setEnabled(chosenDrillDrawable_);
    selectedDrillText_ = drillList_->currentText();
    const QString idText =
        drillList_->itemData(drillList_->currentIndex(), DrillListModel::IdTextRole).toString();
    bool ok = false;
    const int id = idText.trimmed().toInt(&ok);
    if (!ok)
      throw std::runtime_error(
          QStringLiteral("«%1» не является номером сверла: у этой строки каталога нет "
                         "правильного id. Исправьте её в таблице сверл.")
              .arg(idText)
              .toStdString());
    selectedDrillId_ = id;
    // A drill without its sizes row (a legacy catalogue may hold one) is
    // shown chosen with its sizes empty, and cannot be drawn.
    chosenDrillDrawable_ = showDrillSizes();
    drawButton_->setEnabled(chosenDrillDrawable_);
    drawAction_->setEnabled(chosenDrillDrawable_);
    setDrillNote(chosenDrillDrawable_
                     ? QString()
                     : QStringLiteral("У сверла «%1» (id %2) в каталоге нет размеров (нет строки "
                                      "таблицы «Размеры»): вычертить его нельзя. Выберите другое "
                                      "сверло или исправьте каталог в таблице сверл.")
                           .arg(selectedDrillText_.trimmed())
                           .arg(id));
    massPanel_->ShowDrill(chosenDrillDrawable_ ? id : 0);
    holdHoleTexts();
  });
}

void DesignWindow::holdHoleTexts() {
  if (holeTextsHeld_) return;
  heldDiameterText_ = diameterEdit_->text();
  heldDepthText_ = depthEdit_->text();
  // Not a user's change of the depth: the command's enabling stays as it is.
  const QSignalBlocker diameter(diameterEdit_), depth(depthEdit_);
  diameterEdit_->clear();
  depthEdit_->clear();
  holeTextsHeld_ = true;
}

void DesignWindow::restoreHoleTexts() {
  if (!holeTextsHeld_) return;
  const QSignalBlocker diameter(diameterEdit_), depth(depthEdit_);
  diameterEdit_->setText(heldDiameterText_);
  depthEdit_->setText(heldDepthText_);
  holeTextsHeld_ = false;
}

void DesignWindow::keepChosenDrillText() {
  if (drillList_->currentText() != selectedDrillText_) drillList_->setEditText(selectedDrillText_);
}

void DesignWindow::fillDrillList() {
  guarded([&] {
    drillModel_->clear();
    drillList_->setEditText(QString());
    drillModel_->refill(catalogue_.reopen());
    showCatalogueWhere();
    // A filled list chooses its first entry; the list's text stays empty.
    drillList_->setCurrentIndex(-1);
    drillList_->setEditText(QString());
  });
}

bool DesignWindow::showDrillSizes() {
  const std::array<QString, 14> texts = catalogue_.get().sizeTexts(selectedDrillId_);
  bool any = false;
  for (int i = 0; i < 14; ++i) {
    sizeLabels_[i]->setText(texts[i]);
    sizeLabels_[i]->adjustSize();
    any = any || !texts[i].isEmpty();
  }
  return any;
}

void DesignWindow::setDrillNote(const QString& text) {
  drillNote_->setText(text);
  drillNote_->setVisible(!text.isEmpty());
  layOutPicture();
}

void DesignWindow::calculateDrill() {
  // No drill is calculated from a size the edits refused: the message is
  // shown again and the focus goes to the edit that holds it.
  const std::pair<std::optional<HoleInputProblem>, QLineEdit*> inputs[] = {
      {diameterProblem_ ? diameterProblem_ : CheckHoleNumber(holeDiameter_, HoleDimension::Diameter),
       diameterEdit_},
      {depthProblem_ ? depthProblem_ : CheckHoleNumber(holeDepth_, HoleDimension::Depth), depthEdit_}};
  for (const auto& [problem, edit] : inputs)
    if (problem) {
      Beep();
      InputMessage(this, QString::fromUtf8(HoleInputMessage(*problem)));
      edit->setFocus(Qt::OtherFocusReason);
      return;
    }
  // A hole outside the range the drawings are made for, or a drill whose
  // sizes make a part that cannot exist as drawn, is designed only when the
  // designer confirms it (one question for both).
  QStringList warnings;
  if (const auto warning = HoleRangeWarning(holeDiameter_, holeDepth_)) warnings << QString::fromStdString(*warning);
  if (const auto warning = GeometryWarning(holeDiameter_, holeDepth_)) warnings << QString::fromStdString(*warning);
  if (!warnings.isEmpty() &&
      !AskConfirmation(this, warnings.join(QLatin1Char(' ')) + QStringLiteral(" Спроектировать такое сверло?")))
    return;
  guarded([&] {
    // A drill of exactly these sizes already stored (the catalogue's look-up
    // through its index): chosen when the designer says so, else a new one.
    if (const auto stored = FindDesignedDrill(catalogue_.get(), holeDiameter_, holeDepth_))
      if (AskConfirmation(this, QStringLiteral("Такое сверло уже есть: %1. Выбрать его?").arg(stored->designation))) {
        chooseStoredDrill(*stored);
        return;
      }
    sizes_ = CalculateSizes(holeDiameter_, holeDepth_);
    const DesignedDrill drill = DesignDrill(catalogue_.get(), holeDiameter_, holeDepth_);
    selectedDrillId_ = drill.id;
    chosenDrillDrawable_ = true;
    setDrillNote(QString());
    drawButton_->setEnabled(true);
    drawAction_->setEnabled(true);
    fillDrillList();
    showDrillSizes();
    statusBar()->showMessage(QStringLiteral("Сохранено: %1 (id %2)").arg(drill.designation).arg(drill.id));
    massPanel_->ShowDrill(drill.id);
  });
}

void DesignWindow::chooseStoredDrill(const DesignedDrill& stored) {
  // Its entry in the list: the first of its designation with its id.
  const QString prefix = stored.designation + QStringLiteral("  ");
  std::optional<int> at = drillModel_->find(prefix);
  while (at && drillModel_->data(drillModel_->index(*at), DrillListModel::IdTextRole).toString() !=
                   QString::number(stored.id))
    at = drillModel_->find(prefix, *at + 1);
  if (!at)
    throw std::runtime_error(QStringLiteral("Сверло %1 (id %2) не найдено в списке сверл.")
                                 .arg(stored.designation)
                                 .arg(stored.id)
                                 .toStdString());
  earlierDrillButton_->setChecked(true);
  chooseEarlierDrillMode();
  drillList_->setCurrentIndex(*at);
  chooseListedDrill();
  keepChosenDrillText();
  statusBar()->showMessage(QStringLiteral("Выбрано: %1 (id %2)").arg(stored.designation).arg(stored.id));
}

namespace {

// The question before a classic drawing that breaks the sheet is sent.
QString ClassicSheetWarning(const std::vector<cad::Violation>& gross) {
  const QString first = QString::fromStdString(gross.front().text);
  return QStringLiteral("Классическая раскладка листа (настройка Layout) для этого сверла не годится: "
                        "проверка листа нашла грубых нарушений: %1, например:\n%2\n\n"
                        "Вычертить сверло в классической раскладке всё равно?")
      .arg(gross.size())
      .arg(first);
}

// What the drawing's messages say when the sheet was laid out for the drill.
QString FittedSheetNote(const ChosenDrawing& chosen) {
  const QString scales = QString::fromStdString(DescribeScales(chosen.scales));
  if (chosen.chosenByAuto)
    return QStringLiteral("Классическая раскладка листа для этого сверла не годится: лист разложен по "
                          "сверлу, масштабы: %1.")
        .arg(scales);
  return QStringLiteral("Лист разложен по сверлу (настройка Layout), масштабы: %1.").arg(scales);
}

}  // namespace

void DesignWindow::drawDrill() {
  const QString kind = CadLinkSetting();
  QString failure, layoutNote;
  bool sent = false;
  bool cadMissing = false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    const DrawingLayout layout = ParseDrawingLayout(LayoutSetting().toStdString());
    const ChosenDrawing chosen = PrepareDrawing(catalogue_.get(), selectedDrillId_, layout,
                                                kPlainDecimalSeparator, layout == DrawingLayout::Classic);
    bool send = true;
    if (layout == DrawingLayout::Classic && !chosen.classicGross.empty()) {
      // The designer chose the classic sheet: say what breaks, let them decide.
      QApplication::restoreOverrideCursor();
      send = AskConfirmation(this, ClassicSheetWarning(chosen.classicGross));
      QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    if (send) {
      if (!cadLink_ || IsLinkPerDrawing(kind))
        cadLink_ = CreateCadLink(kind, this, QStringLiteral("Сверло %1").arg(selectedDrillId_));
      QString note = chosen.layout == DrawingLayout::Fitted ? FittedSheetNote(chosen) : QString();
      const QString part = QString::fromStdString(PartViolationsNote(chosen));
      if (!part.isEmpty()) note += (note.isEmpty() ? QString() : QStringLiteral("\n")) + part;
      if (!note.isEmpty() && !NoteDrawing(*cadLink_, note)) layoutNote = note;
      // The drawing window makes the drill's model beside its drawing.
      if (auto* window = dynamic_cast<DrawingWindowLink*>(cadLink_.get())) window->SetDrill(chosen.drill);
      DeliverDrawing(*cadLink_, chosen);
      sent = true;
    }
  } catch (const std::exception& e) {
    failure = MessageOf(e);
    cadMissing = IsCadProgramMissing(e);
  } catch (...) {
    failure = QStringLiteral("Неизвестная ошибка.");
  }
  QApplication::restoreOverrideCursor();
  if (cadMissing) {
    // Said in words, with the way out: the built-in engine, kept as the setting.
    cadLink_.reset();
    if (!AskConfirmation(this, QStringLiteral("AutoCAD на этом компьютере не найден: он не установлен "
                                              "или не зарегистрирован.\n\nВычертить сверло встроенным "
                                              "движком программы? Этот выбор сохранится; сменить его "
                                              "можно в «Настройки…».")))
      return;
    StoreSetting("CadLink", QStringLiteral("engine"));
    nameDrawingCommands();
    drawDrill();
    return;
  }
  if (!failure.isEmpty()) {
    ErrorMessage(this, failure);
    return;
  }
  if (!sent) return;
  closeCadButton_->setEnabled(true);
  // A link that does not show the drawing's messages tells the layout with
  // what it tells about the drawing anyway (where the script files went).
  QString note = DeliveryNote(*cadLink_);
  if (!note.isEmpty() && !layoutNote.isEmpty()) note += "\n\n" + layoutNote;
  if (!note.isEmpty()) InformationMessage(this, note);
}

void DesignWindow::closeCad() {
  guarded([&] {
    if (cadLink_) cadLink_->CloseAutoCad();
  });
}

void DesignWindow::askToExit() {
  if (!AskInformation(this, QString::fromUtf8(kExitQuestion))) return;
  KeepWindowPlace(this);
  terminating_ = true;
  emit terminateRequested();
}

void DesignWindow::importCatalogue() {
  const QString path =
      ImportFileChooser()
          ? ImportFileChooser()(this)
          : QFileDialog::getOpenFileName(this, QStringLiteral("Импорт каталога .mdb"), QString(),
                                         QStringLiteral("Каталог Access (*.mdb);;Все файлы (*)"));
  if (path.isEmpty()) return;
  // «Отмена» of the progress: thrown through the import, which then writes nothing.
  struct Cancelled {};
  guarded([&] {
    // The progress is shown while the file is read and again while the rows
    // are written, never over a question: each question comes with the
    // dialog gone, so that the question takes the clicks and the keys.
    std::optional<QProgressDialog> progress;
    const auto showProgress = [&](const QString& label) {
      progress.emplace(label, QStringLiteral("Отмена"), 0, 0, this);
      progress->setObjectName("importProgress");
      progress->setWindowTitle(QString::fromUtf8(kApplicationTitle));
      progress->setWindowModality(Qt::WindowModal);
      progress->setMinimumDuration(300);
      progress->setAutoClose(false);
      progress->setAutoReset(false);
    };
    const auto ask = [&](const auto& question) {
      progress.reset();
      QApplication::restoreOverrideCursor();
      const auto answer = question();
      QApplication::setOverrideCursor(Qt::WaitCursor);
      return answer;
    };
    showProgress(QStringLiteral("Чтение файла %1…").arg(QDir::toNativeSeparators(path)));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<ImportCounts> imported;
    try {
      imported = ImportCatalogue(
          path, [&]() -> Catalogue& { return catalogue_.get(); },
          [&](bool empty) -> std::optional<bool> {
            if (empty) return false;
            const bool yes = ask([&] {
              return AskConfirmation(
                  this, QStringLiteral("В каталоге уже есть сверла. Добавить к ним сверла "
                                       "из файла %1? Сверла получат новые номера.")
                            .arg(QDir::toNativeSeparators(path)));
            });
            if (!yes) return std::nullopt;
            return true;
          },
          [&](qint64 done, qint64 total) {
            if (!progress) return;
            progress->setMaximum(int(std::min<qint64>(total, INT_MAX)));
            progress->setValue(int(std::min<qint64>(done, INT_MAX)));
            // «Отмена» is heard before the dialog shows itself too.
            QCoreApplication::processEvents();
            if (progress->wasCanceled()) throw Cancelled{};
          },
          [&](const QStringList& clashes) -> std::optional<ClashAnswer> {
            QStringList shown;
            for (const QString& d : clashes.mid(0, 15)) shown << "«" + d + "»";
            const QMessageBox::StandardButton answer = ask([&] {
              return AskYesNoCancel(
                  this, QStringLiteral("Обозначения этих сверл из файла уже есть в каталоге: %1%2 "
                                       "(всего %3). Дать им новые номера? «Да» — новые номера, "
                                       "«Нет» — пропустить эти сверла.")
                            .arg(shown.join(", "), clashes.size() > shown.size() ? QStringLiteral(" …") : QString())
                            .arg(clashes.size()));
            });
            if (answer == QMessageBox::Yes) return ClashAnswer::Renumber;
            if (answer == QMessageBox::No) return ClashAnswer::Skip;
            return std::nullopt;
          },
          [&] { showProgress(QStringLiteral("Запись сверл в каталог…")); });
    } catch (const Cancelled&) {
      QApplication::restoreOverrideCursor();
      return;
    } catch (...) {
      QApplication::restoreOverrideCursor();
      throw;
    }
    QApplication::restoreOverrideCursor();
    progress.reset();
    if (!imported) return;
    const ImportCounts& counts = *imported;
    QString note = QStringLiteral("Из файла %1 импортировано строк размеров: %2, строк деталей: %3.")
                       .arg(QDir::toNativeSeparators(path))
                       .arg(counts.sizesRows)
                       .arg(counts.partsRows);
    if (counts.orphanPartsRows > 0)
      note += QStringLiteral(" Строк деталей без своих размеров: %1.").arg(counts.orphanPartsRows);
    if (counts.renumberedPartsRows > 0)
      note += QStringLiteral(" Получили новые номера: %1.").arg(counts.renumberedPartsRows);
    if (counts.skippedPartsRows > 0)
      note += QStringLiteral(" Пропущено сверл с обозначением, которое уже есть: %1.").arg(counts.skippedPartsRows);
    InformationMessage(this, note);
    fillDrillList();
  });
}

// The drawings of the drills asked for, into a folder or one PDF album, as
// virdal-cli draw --all | --ids makes them.
void DesignWindow::exportDrawings() {
  DrawingsExportRequest suggested;
  if (lastExport_) {
    suggested = *lastExport_;
  } else {
    const QDir base(DrawingsFolderSetting().isEmpty() ? QDir::currentPath() : DrawingsFolderSetting());
    suggested.folder = base.filePath(QStringLiteral("чертежи"));
    suggested.albumPath = base.filePath(QStringLiteral("альбом.pdf"));
    suggested.dpi = PngResolutionSetting();
  }
  if (selectedDrillId_ > 0 && !lastExport_) {
    suggested.all = false;
    suggested.ids = QString::number(selectedDrillId_);
  }
  std::optional<DrawingsExportRequest> request;
  if (ExportChooser()) {
    request = ExportChooser()(this, suggested);
  } else {
    DrawingsExportDialog dialog(suggested, this);
    if (dialog.exec() == QDialog::Accepted) request = dialog.request();
  }
  if (!request) return;
  lastExport_ = request;
  guarded([&] {
    // The sheets laid out as a single drawing of the windows lays them out.
    request->layout = ParseDrawingLayout(LayoutSetting().toStdString());
    ExportDrawings(this, catalogue_.get(), *request);
  });
}

// The open catalogue's place in the caption and in the status bar.
void DesignWindow::showCatalogueWhere() {
  const QString where = catalogue_.where();
  const QString shown = QDir::toNativeSeparators(CatalogueAddressWithoutPassword(where));
  setWindowTitle(shown.isEmpty() ? QStringLiteral("Проектирование сверла")
                                 : QStringLiteral("Проектирование сверла — %1").arg(shown));
  catalogueLabel_->setText(shown.isEmpty() ? QString() : QStringLiteral("Каталог: %1").arg(shown));
}

void DesignWindow::fillRecentMenu() {
  recentMenu_->clear();
  const QStringList recent = RecentCatalogues();
  for (int i = 0; i < recent.size(); ++i) {
    const QString where = recent[i];
    QAction* a = recentMenu_->addAction(
        QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(where)));
    a->setObjectName(QStringLiteral("recentCatalogue%1").arg(i + 1));
    connect(a, &QAction::triggered, this, [this, where] { switchCatalogue(where, false); });
  }
  if (recent.isEmpty()) recentMenu_->addAction(QStringLiteral("(пусто)"))->setEnabled(false);
}

void DesignWindow::askForCatalogue(bool create) {
  CatalogueDialog dialog(create ? CatalogueDialog::Purpose::Create : CatalogueDialog::Purpose::Open,
                         catalogue_.where(), this);
  if (dialog.exec() != QDialog::Accepted || dialog.where().isEmpty()) return;
  switchCatalogue(dialog.where(), create);
}

// Another catalogue for the windows: opened first, so that a refusal leaves
// the one open now in place; then the window starts afresh on it, as at the
// start of the program (no mode, the list filled, no drill chosen).
void DesignWindow::switchCatalogue(const QString& where, bool create) {
  if (!guarded([&] { catalogue_.switchTo(where, create); })) return;
  selectedDrillId_ = 0;
  selectedDrillText_.clear();
  chosenDrillDrawable_ = true;
  setDrillNote(QString());
  for (QLabel* label : sizeLabels_) {
    label->setText(QStringLiteral("xxx"));
    label->adjustSize();
  }
  restoreHoleTexts();
  resetDesignForm();
  showCatalogueWhere();
  emit catalogueSwitched();
}

void DesignWindow::editSettings() {
  SettingsDialog dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  const QString link = CadLinkSetting();
  dialog.store();
  // Applied at once: a link of another kind is made for the next drawing.
  if (CadLinkSetting() != link) {
    cadLink_.reset();
    closeCadButton_->setEnabled(false);
  }
  nameDrawingCommands();
}

void DesignWindow::nameDrawingCommands() {
  const QString link = CadLinkSetting();
  const bool autoCad = link == QLatin1String("com");
  drawButton_->setText(autoCad ? QStringLiteral("Вычертить в AutoCad")
                       : link == QLatin1String("script") ? QStringLiteral("Записать сценарий")
                                                         : QStringLiteral("Вычертить"));
  // Only AutoCAD is there to be closed.
  closeCadButton_->setVisible(autoCad);
}

}  // namespace virdal
