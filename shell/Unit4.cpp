#include "Unit4.h"

#include "DesignDrill.h"
#include "HoleInput.h"

#include "CadLinkFactory.h"
#include "DrawDrill.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "SiteLabel.h"
#include "SizeCalculation.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit5.h"

#include "ImportCatalogue.h"
#include "OpenCatalogue.h"

#include "WindowLook.h"

#include <utility>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <exception>

namespace virdal {

TForm4* Form4 = nullptr;

// р1 … р14: Label16, Label10, Label4, Label3, Label8, Label7, Label6, Label5,
// Label9, Label11, Label12, Label14, Label13, Label15.
const std::array<QPoint, 14> kSizeLabelPlaces = {
    QPoint(301, 302), QPoint(198, 152), QPoint(174, 70), QPoint(334, 40), QPoint(582, 120),
    QPoint(504, 70),  QPoint(81, 120),  QPoint(181, 95), QPoint(254, 94), QPoint(447, 256),
    QPoint(126, 385), QPoint(327, 448), QPoint(49, 448), QPoint(492, 480)};

namespace {

constexpr int kClientWidth = 782;
constexpr int kClientHeight = 738;
// The picture's place in GroupBox2 at the design size, and Panel1's height.
constexpr int kPictureX = 2, kPictureY = 18, kPictureWidth = 774, kPictureHeight = 517;
constexpr int kPanel1Height = 34;
constexpr int kGroupBox2Border = 2;

const char* const kExitQuestion = "Вы уверены что хотите выйти из программы? ";

std::function<QString(QWidget*)>& ImportFileChooser() {
  static std::function<QString(QWidget*)> chooser;
  return chooser;
}

QString MessageOf(const std::exception& e) {
  const QString m = QString::fromUtf8(e.what());
  return m.isEmpty() ? QStringLiteral("Неизвестная ошибка.") : m;
}

QLabel* MakeSizeLabel(QWidget* parent) {
  auto* l = new QLabel(QStringLiteral("xxx"), parent);
  l->setStyleSheet("QLabel { color: white; background: black; font-weight: bold; }");
  l->adjustSize();
  return l;
}

// The edit's text read as a real: blanks, a sign, digits with at most one ","
// among them, an exponent, blanks. Nothing when it is not such a number or
// lies outside the range of a double.
std::optional<double> ParseEditNumber(const QString& text) {
  return ParseHoleNumber(text.toStdString());
}

}  // namespace

namespace {

TForm4::PasswordPrompt& PasswordPromptHook() {
  static TForm4::PasswordPrompt prompt;
  return prompt;
}

std::optional<QString> AskPassword(QWidget* parent, const QString& where) {
  if (PasswordPromptHook()) return PasswordPromptHook()(parent, where);
  bool ok = false;
  const QString password = QInputDialog::getText(
      parent, QString::fromUtf8(kApplicationTitle),
      QStringLiteral("Пароль для подключения к каталогу %1:").arg(where), QLineEdit::Password,
      QString(), &ok);
  if (!ok) return std::nullopt;
  return password;
}

}  // namespace

void TForm4::SetPasswordPrompt(PasswordPrompt prompt) { PasswordPromptHook() = std::move(prompt); }

void TForm4::SetImportFileChooser(std::function<QString(QWidget*)> chooser) {
  ImportFileChooser() = std::move(chooser);
}

template <class F>
bool TForm4::Guarded(F&& work) {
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

TForm4::TForm4(QWidget* parent) : QMainWindow(parent) {
  Form4 = this;
  setObjectName("Form4");
  UseWindowFont(this);
  setWindowTitle(QStringLiteral("Проектирование сверла"));
  BuildControls();
  BuildMenu();
  resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  if (const QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

TForm4::~TForm4() {
  if (Form4 == this) Form4 = nullptr;
}

void TForm4::BuildControls() {
  GroupBox13 = new QGroupBox(this);
  setCentralWidget(GroupBox13);
  auto* column = new QVBoxLayout(GroupBox13);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(8);

  GroupBox1 = new QGroupBox(QStringLiteral("Исходные  данные"), GroupBox13);
  GroupBox1->setFixedHeight(107);
  column->addWidget(GroupBox1);

  RadioButton1 = new QRadioButton(QStringLiteral("Спроектировать новое сверло"), GroupBox1);
  RadioButton1->move(13, 26);
  RadioButton1->adjustSize();
  RadioButton2 = new QRadioButton(QStringLiteral("Выбрать ранее проектируемое сверло"), GroupBox1);
  RadioButton2->move(13, 78);
  RadioButton2->adjustSize();
  Label1 = new QLabel(QStringLiteral("Диаметр отверстия (мм):"), GroupBox1);
  Label1->move(293, 19);
  Label1->adjustSize();
  Edit1 = new QLineEdit(GroupBox1);
  Edit1->setGeometry(447, 17, 67, 21);
  Label2 = new QLabel(QStringLiteral("Глубина отверстия (мм):"), GroupBox1);
  Label2->move(293, 45);
  Label2->adjustSize();
  Edit2 = new QLineEdit(GroupBox1);
  Edit2->setGeometry(447, 43, 67, 21);
  ComboBox1 = new QComboBox(GroupBox1);
  ComboBox1->setEditable(true);
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  ComboBox1->setCompleter(nullptr);
  ComboBox1->setGeometry(293, 75, 340, 21);
  ComboBox2 = new QComboBox(GroupBox1);
  ComboBox2->setVisible(false);

  GroupBox2 = new QGroupBox(QStringLiteral("GroupBox2"), GroupBox13);
  column->addWidget(GroupBox2, 1);
  Image1 = MakePictureLabel(":/drill_views.png", GroupBox2);
  for (int n = 1; n <= 14; ++n) sizeLabels_[n - 1] = MakeSizeLabel(GroupBox2);
  Label16 = sizeLabels_[0];
  Label10 = sizeLabels_[1];
  Label4 = sizeLabels_[2];
  Label3 = sizeLabels_[3];
  Label8 = sizeLabels_[4];
  Label7 = sizeLabels_[5];
  Label6 = sizeLabels_[6];
  Label5 = sizeLabels_[7];
  Label9 = sizeLabels_[8];
  Label11 = sizeLabels_[9];
  Label12 = sizeLabels_[10];
  Label14 = sizeLabels_[11];
  Label13 = sizeLabels_[12];
  Label15 = sizeLabels_[13];
  const char* const names[14] = {"Label16", "Label10", "Label4",  "Label3",  "Label8",
                                 "Label7",  "Label6",  "Label5",  "Label9",  "Label11",
                                 "Label12", "Label14", "Label13", "Label15"};
  for (int i = 0; i < 14; ++i) sizeLabels_[i]->setObjectName(names[i]);

  Panel1 = new QFrame(GroupBox2);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Button1 = new QPushButton(QStringLiteral("Рассчитать сверло"), Panel1);
  Button1->setGeometry(11, 6, 200, 25);
  Button2 = new QPushButton(QStringLiteral("Вычертить в AutoCad"), Panel1);
  Button2->setGeometry(228, 5, 216, 25);
  Button3 = new QPushButton(QStringLiteral("Закрыть AutoCad "), Panel1);
  Button3->setGeometry(462, 5, 200, 25);
  Button3->setEnabled(false);
  GroupBox2->installEventFilter(this);

  Panel3 = new QFrame(GroupBox13);
  Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel3->setFixedHeight(40);
  Label17 = new SiteLabel(Panel3);
  Label17->move(24, 5);
  column->addWidget(Panel3);

  QWidget::setTabOrder(RadioButton1, RadioButton2);
  QWidget::setTabOrder(RadioButton2, ComboBox1);
  QWidget::setTabOrder(ComboBox1, Edit1);
  QWidget::setTabOrder(Edit1, Edit2);
  QWidget::setTabOrder(Edit2, Button2);
  QWidget::setTabOrder(Button2, Button3);
  QWidget::setTabOrder(Button3, Button1);

  connect(RadioButton1, &QRadioButton::clicked, this, &TForm4::RadioButton1Click);
  connect(RadioButton2, &QRadioButton::clicked, this, &TForm4::RadioButton2Click);
  Edit1->installEventFilter(this);
  Edit2->installEventFilter(this);
  connect(Edit2, &QLineEdit::textChanged, this, &TForm4::Edit2Change);
  connect(ComboBox1, &QComboBox::activated, this, [this] {
    ComboBox1Click();
    ComboBox1Change();
  });
  connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, &TForm4::ComboBox1Change);
  ComboBox1->lineEdit()->installEventFilter(this);
  connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm4::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm4::Button3Click);
  connect(Label17, &SiteLabel::clicked, this, &TForm4::Label17Click);
}

void TForm4::BuildMenu() {
  QMenuBar* bar = menuBar();
  N2 = bar->addAction(QStringLiteral("&Рассчитать сверла"));
  N7 = bar->addAction(QStringLiteral("&Таблица сверл"));
  N3 = bar->addAction(QStringLiteral("&Вычертить сверло"));
  N1 = bar->addMenu(QStringLiteral("&Справка"));
  N5 = N1->addAction(QStringLiteral("О программе"));
  N6 = bar->addAction(QStringLiteral("&Закрыть программу"));
  N9 = bar->addMenu(QStringLiteral("&Каталог"));
  N8 = N9->addAction(QStringLiteral("&Импорт каталога .mdb…"));
#if !defined(VIRDAL_HAVE_MDB_IMPORT)
  N8->setEnabled(false);
#endif
  connect(N2, &QAction::triggered, this, &TForm4::N2Click);
  connect(N7, &QAction::triggered, this, &TForm4::N7Click);
  connect(N3, &QAction::triggered, this, &TForm4::N3Click);
  connect(N5, &QAction::triggered, this, &TForm4::N5Click);
  connect(N6, &QAction::triggered, this, &TForm4::N6Click);
  connect(N8, &QAction::triggered, this, &TForm4::N8Click);
}

// The picture is stretched over GroupBox2 below its caption; the size labels
// keep their places on it, scaled with it, so each stays by its dimension.
void TForm4::LayoutGroupBox2() {
  const int w = GroupBox2->width();
  const int h = GroupBox2->height();
  const int pictureWidth = std::max(1, w - 2 * kPictureX);
  const int pictureHeight = std::max(1, h - kPictureY - kPanel1Height - kGroupBox2Border);
  Image1->setGeometry(kPictureX, kPictureY, pictureWidth, pictureHeight);
  Panel1->setGeometry(kGroupBox2Border, h - kGroupBox2Border - kPanel1Height,
                      w - 2 * kGroupBox2Border, kPanel1Height);
  const double sx = double(pictureWidth) / kPictureWidth;
  const double sy = double(pictureHeight) / kPictureHeight;
  for (int i = 0; i < 14; ++i) {
    const QPoint p = kSizeLabelPlaces[i];
    sizeLabels_[i]->move(kPictureX + int(std::lround((p.x() - kPictureX) * sx)),
                         kPictureY + int(std::lround((p.y() - kPictureY) * sy)));
    sizeLabels_[i]->raise();
  }
}

bool TForm4::eventFilter(QObject* watched, QEvent* event) {
  if (watched == GroupBox2 && event->type() == QEvent::Resize) {
    LayoutGroupBox2();
  } else if (watched == Edit1 || watched == Edit2) {
    // Leaving an edit for another control of the window reads it; a message
    // box, a menu or another application taking the focus does not.
    if (event->type() == QEvent::FocusIn) {
      focusedEdit_ = static_cast<QWidget*>(watched);
    } else if (event->type() == QEvent::FocusOut) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      // An edit disabled by a mode change passes the focus on without being left.
      const bool left = focusedEdit_ == watched && reason != Qt::ActiveWindowFocusReason &&
                        reason != Qt::PopupFocusReason &&
                        static_cast<QWidget*>(watched)->isEnabled();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        if (focusedEdit_ == watched) focusedEdit_ = nullptr;
      if (left && !inExit_) {
        inExit_ = true;
        if (watched == Edit1)
          Edit1Exit();
        else
          Edit2Exit();
        inExit_ = false;
      }
    }
  } else if (watched == ComboBox1->lineEdit() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
      if (CompleteDrillList(typed)) return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// A typed character that makes the text up to the cursor the beginning of an
// entry chooses the first such entry, as a click would; the character is not
// inserted, and the rest of the entry stays selected for further typing.
bool TForm4::CompleteDrillList(const QString& typed) {
  QLineEdit* line = ComboBox1->lineEdit();
  const int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
  const QString prefix = line->text().left(start) + typed;
  for (int i = 0; i < ComboBox1->count(); ++i) {
    if (!ComboBox1->itemText(i).startsWith(prefix, Qt::CaseInsensitive)) continue;
    ComboBox1->setCurrentIndex(i);
    ComboBox1Click();
    ComboBox1Change();
    line->setSelection(int(prefix.size()), int(line->text().size() - prefix.size()));
    return true;
  }
  return false;
}

void TForm4::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!activated_) {
    activated_ = true;
    // Right after the window is shown, once per run.
    QTimer::singleShot(0, this, &TForm4::FormActivate);
  }
}

void TForm4::closeEvent(QCloseEvent* event) {
  if (terminating_) {
    event->accept();
    return;
  }
  if (AskInformation(this, QString::fromUtf8(kExitQuestion))) {
    terminating_ = true;
    event->accept();
    emit terminateRequested();
  } else {
    event->ignore();
  }
}

void TForm4::FormActivate() { ResetDesignForm(); }

void TForm4::ResetDesignForm() {
  Button1->setEnabled(false);
  Button2->setEnabled(false);
  Button3->setEnabled(false);
  Edit1->setEnabled(false);
  Edit2->setEnabled(false);
  ComboBox1->setEnabled(false);
  RadioButton1->setAutoExclusive(false);
  RadioButton2->setAutoExclusive(false);
  RadioButton1->setChecked(false);
  RadioButton2->setChecked(false);
  RadioButton1->setAutoExclusive(true);
  RadioButton2->setAutoExclusive(true);
  N2->setEnabled(false);
  N3->setEnabled(false);
  FillDrillList();
}

std::optional<double> TForm4::ReadEditNumber(QLineEdit* edit) {
  const std::optional<double> value = ParseEditNumber(edit->text());
  if (const auto problem = CheckHoleNumber(value)) {
    Beep();
    InputMessage(this, QString::fromUtf8(HoleInputMessage(*problem)));
    edit->setFocus(Qt::OtherFocusReason);
  }
  return value;
}

// What the edit last refused is remembered, so that the calculation refuses
// it too (a text that is no number leaves the earlier value in place).
void TForm4::Edit1Exit() {
  const auto v = ReadEditNumber(Edit1);
  diameterProblem_ = CheckHoleNumber(v);
  if (v) HoleDiameter = *v;
}

void TForm4::Edit2Exit() {
  const auto v = ReadEditNumber(Edit2);
  depthProblem_ = CheckHoleNumber(v);
  if (v) HoleDepth = *v;
}

void TForm4::Edit2Change() {
  Button1->setEnabled(true);
  N2->setEnabled(true);
}

void TForm4::RadioButton1Click() {
  if (!RadioButton1->isChecked()) return;
  Edit1->setEnabled(true);
  Edit2->setEnabled(true);
  Button2->setEnabled(false);
  Button3->setEnabled(false);
  N3->setEnabled(false);
  if (HoleDiameter != 0 || HoleDepth != 0) {
    Button1->setEnabled(true);
    N2->setEnabled(true);
  }
  ComboBox1->setEnabled(false);
}

void TForm4::RadioButton2Click() {
  if (!RadioButton2->isChecked()) return;
  Edit1->setEnabled(false);
  Edit2->setEnabled(false);
  ComboBox1->setEnabled(true);
  Button1->setEnabled(false);
  Button3->setEnabled(false);
  N2->setEnabled(false);
  if (!ComboBox1->currentText().isEmpty()) {
    Button2->setEnabled(true);
    N3->setEnabled(true);
  }
  ComboBox1->setFocus(Qt::OtherFocusReason);
}

void TForm4::ComboBox1Click() {
  Guarded([&] {
    Button2->setEnabled(true);
    N3->setEnabled(true);
    SelectedDrillText = ComboBox1->currentText();
    const int index = ComboBox1->currentIndex();
    ComboBox2->setCurrentIndex(index);
    const QString idText = ComboBox2->itemText(index);
    bool ok = false;
    const int id = idText.trimmed().toInt(&ok);
    if (!ok)
      throw std::runtime_error(
          QStringLiteral("«%1» не является номером сверла: у этой строки каталога нет "
                         "правильного id. Исправьте её в таблице сверл.")
              .arg(idText)
              .toStdString());
    SelectedDrillId = id;
    ShowDrillSizes();
  });
}

void TForm4::ComboBox1Change() {
  if (ComboBox1->currentText() != SelectedDrillText) ComboBox1->setEditText(SelectedDrillText);
}

void TForm4::OpenCatalogue() {
  // A PostgreSQL server that wants a password that neither PGPASSWORD nor the
  // password file gives is asked for it; it is kept for this connection only.
  catalogue_ = virdal::OpenCatalogue(
      DatabaseSetting(), CatalogueOptions{},
      [this](const QString& where, CatalogueError::Reason) { return AskPassword(this, where); });
}

Catalogue& TForm4::Connection() {
  if (!catalogue_) OpenCatalogue();
  return *catalogue_;
}

void TForm4::FillDrillList() {
  Guarded([&] {
    ComboBox2->clear();
    ComboBox1->clear();
    ComboBox1->setEditText(QString());
    if (catalogue_)
      catalogue_->reconnect();
    else
      OpenCatalogue();
    const std::vector<DrillListEntry> list = catalogue_->drillList();
    for (const DrillListEntry& e : list) {
      ComboBox1->addItem(e.text);
      ComboBox2->addItem(e.idText);
    }
    // Adding the first item chooses it; the list's text stays empty.
    ComboBox1->setCurrentIndex(-1);
    ComboBox2->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
  });
}

void TForm4::ShowDrillSizes() {
  const std::array<QString, 14> texts = Connection().sizeTexts(SelectedDrillId);
  for (int i = 0; i < 14; ++i) {
    sizeLabels_[i]->setText(texts[i]);
    sizeLabels_[i]->adjustSize();
  }
}

void TForm4::Button1Click() {
  // No drill is calculated from a size the edits refused: the message is
  // shown again and the focus goes to the edit that holds it.
  const std::pair<std::optional<HoleInputProblem>, QLineEdit*> inputs[] = {
      {diameterProblem_ ? diameterProblem_ : CheckHoleNumber(HoleDiameter), Edit1},
      {depthProblem_ ? depthProblem_ : CheckHoleNumber(HoleDepth), Edit2}};
  for (const auto& [problem, edit] : inputs)
    if (problem) {
      Beep();
      InputMessage(this, QString::fromUtf8(HoleInputMessage(*problem)));
      edit->setFocus(Qt::OtherFocusReason);
      return;
    }
  Guarded([&] {
    Sizes = CalculateSizes(HoleDiameter, HoleDepth);
    const DesignedDrill drill = DesignDrill(Connection(), HoleDiameter, HoleDepth);
    SelectedDrillId = drill.id;
    Button2->setEnabled(true);
    N3->setEnabled(true);
    FillDrillList();
    ShowDrillSizes();
  });
}

void TForm4::Button2Click() {
  const QString kind = CadLinkSetting();
  QString failure;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    if (!AcadApp || IsLinkPerDrawing(kind))
      AcadApp = CreateCadLink(kind, this, QStringLiteral("Сверло %1").arg(SelectedDrillId));
    DrawDrill(Connection(), SelectedDrillId, *AcadApp);
  } catch (const std::exception& e) {
    failure = MessageOf(e);
  } catch (...) {
    failure = QStringLiteral("Неизвестная ошибка.");
  }
  QApplication::restoreOverrideCursor();
  if (!failure.isEmpty()) {
    ErrorMessage(this, failure);
    return;
  }
  Button3->setEnabled(true);
  const QString note = DeliveryNote(*AcadApp);
  if (!note.isEmpty()) InformationMessage(this, note);
}

void TForm4::Button3Click() {
  Guarded([&] {
    if (AcadApp) AcadApp->CloseAutoCad();
  });
}

void TForm4::Label17Click() {
  if (Form1) Form1->OpenWebPage(WebPageAddress());
}

void TForm4::N2Click() { Button1Click(); }

void TForm4::N3Click() { Button2Click(); }

void TForm4::N5Click() {
  if (Form5) Form5->exec();
}

void TForm4::N6Click() {
  if (!AskInformation(this, QString::fromUtf8(kExitQuestion))) return;
  terminating_ = true;
  emit terminateRequested();
}

void TForm4::N7Click() {
  if (Form2) Form2->exec();
}

void TForm4::N8Click() {
#if defined(VIRDAL_HAVE_MDB_IMPORT)
  const QString path =
      ImportFileChooser()
          ? ImportFileChooser()(this)
          : QFileDialog::getOpenFileName(this, QStringLiteral("Импорт каталога .mdb"), QString(),
                                         QStringLiteral("Каталог Access (*.mdb);;Все файлы (*)"));
  if (path.isEmpty()) return;
  Guarded([&] {
    QProgressDialog progress(QStringLiteral("Импорт каталога…"), QString(), 0, 0, this);
    progress.setWindowTitle(QString::fromUtf8(kApplicationTitle));
    progress.setWindowModality(Qt::WindowModal);
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(300);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<ImportCounts> imported;
    try {
      imported = ImportCatalogue(
          path, [&]() -> Catalogue& { return Connection(); },
          [&](bool empty) -> std::optional<bool> {
            if (empty) return false;
            QApplication::restoreOverrideCursor();
            const bool yes = AskConfirmation(
                this, QStringLiteral("В каталоге уже есть сверла. Добавить к ним сверла "
                                     "из файла %1? Сверла получат новые номера.")
                          .arg(QDir::toNativeSeparators(path)));
            QApplication::setOverrideCursor(Qt::WaitCursor);
            if (!yes) return std::nullopt;
            return true;
          },
          [&](qint64 done, qint64 total) {
            progress.setMaximum(int(std::min<qint64>(total, INT_MAX)));
            progress.setValue(int(std::min<qint64>(done, INT_MAX)));
          });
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
    InformationMessage(this, note);
    FillDrillList();
  });
#endif
}

}  // namespace virdal
