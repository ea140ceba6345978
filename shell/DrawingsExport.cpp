#include "shell/DrawingsExport.h"

#include "store/Catalogue.h"
#include "shell/MessageBoxes.h"
#include "shell/Settings.h"
#include "shell/ModelBuilder.h"
#include "shell/WindowLook.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace virdal {

namespace {

constexpr DrawingFormat kFormats[] = {DrawingFormat::Pdf, DrawingFormat::Dxf, DrawingFormat::Svg,
                                      DrawingFormat::Png, DrawingFormat::Step, DrawingFormat::Stl};
constexpr const char* kFormatNames[] = {"PDF", "DXF", "SVG", "PNG", "STEP (модель)", "STL (модель)"};

// At most this many failed drills are named in the closing message.
constexpr std::size_t kFailuresShown = 15;

DrillSelection SelectionOf(const DrawingsExportRequest& request) {
  DrillSelection selection;
  selection.all = request.all;
  if (!request.all) {
    try {
      selection.ranges = ParseIdRanges(request.ids.trimmed().toStdString());
    } catch (const std::invalid_argument& e) {
      throw std::runtime_error(QStringLiteral("Сверла с id: %1").arg(QString::fromUtf8(e.what())).toStdString());
    }
  }
  return selection;
}

QString Shown(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

}  // namespace

DrawingsExportDialog::DrawingsExportDialog(const DrawingsExportRequest& suggested, QWidget* parent)
    : QDialog(parent) {
  setObjectName("drawingsExportDialog");
  UseWindowFont(this);
  setWindowTitle(QStringLiteral("Чертежи сверл"));
  setModal(true);

  auto* column = new QVBoxLayout(this);

  auto* which = new QGroupBox(QStringLiteral("Сверла"), this);
  auto* whichGrid = new QGridLayout(which);
  allButton_ = new QRadioButton(QStringLiteral("Все сверла каталога"), which);
  idsButton_ = new QRadioButton(QStringLiteral("Сверла с id:"), which);
  idsEdit_ = new QLineEdit(suggested.ids, which);
  idsEdit_->setPlaceholderText(QStringLiteral("например 1-50,77"));
  whichGrid->addWidget(allButton_, 0, 0, 1, 2);
  whichGrid->addWidget(idsButton_, 1, 0);
  whichGrid->addWidget(idsEdit_, 1, 1);
  auto* whichGroup = new QButtonGroup(this);
  whichGroup->addButton(allButton_);
  whichGroup->addButton(idsButton_);
  (suggested.all ? allButton_ : idsButton_)->setChecked(true);
  column->addWidget(which);

  auto* where = new QGroupBox(QStringLiteral("Куда"), this);
  auto* whereGrid = new QGridLayout(where);
  folderButton_ = new QRadioButton(QStringLiteral("В папку, файл на сверло:"), where);
  folderEdit_ = new QLineEdit(QDir::toNativeSeparators(suggested.folder), where);
  folderBrowse_ = new QPushButton(QStringLiteral("Обзор…"), where);
  formatList_ = new QComboBox(where);
  for (std::size_t i = 0; i < std::size(kFormats); ++i) {
    formatList_->addItem(QString::fromUtf8(kFormatNames[i]));
    if (kFormats[i] == suggested.format) formatList_->setCurrentIndex(int(i));
  }
  dpiLabel_ = new QLabel(QStringLiteral("Разрешение PNG (точек на дюйм):"), where);
  dpiBox_ = new QSpinBox(where);
  // Room for any number typed (2400 is not cut to 240); accept() says what
  // is over the largest resolution.
  dpiBox_->setRange(kMinPngResolution, 99999);
  dpiBox_->setValue(suggested.dpi);
  albumButton_ = new QRadioButton(QStringLiteral("Один PDF-альбом, лист A1 на сверло:"), where);
  albumEdit_ = new QLineEdit(QDir::toNativeSeparators(suggested.albumPath), where);
  albumBrowse_ = new QPushButton(QStringLiteral("Обзор…"), where);
  auto* formatLabel = new QLabel(QStringLiteral("Формат:"), where);
  whereGrid->addWidget(folderButton_, 0, 0, 1, 3);
  whereGrid->addWidget(folderEdit_, 1, 0, 1, 2);
  whereGrid->addWidget(folderBrowse_, 1, 2);
  auto* formatRow = new QHBoxLayout;
  formatRow->addWidget(formatLabel);
  formatRow->addWidget(formatList_);
  formatRow->addSpacing(16);
  formatRow->addWidget(dpiLabel_);
  formatRow->addWidget(dpiBox_);
  formatRow->addStretch(1);
  whereGrid->addLayout(formatRow, 2, 0, 1, 3);
  whereGrid->addWidget(albumButton_, 3, 0, 1, 3);
  whereGrid->addWidget(albumEdit_, 4, 0, 1, 2);
  whereGrid->addWidget(albumBrowse_, 4, 2);
  whereGrid->setColumnStretch(0, 1);
  auto* whereGroup = new QButtonGroup(this);
  whereGroup->addButton(folderButton_);
  whereGroup->addButton(albumButton_);
  (suggested.album ? albumButton_ : folderButton_)->setChecked(true);
  column->addWidget(where);

  auto* buttons = new QDialogButtonBox(this);
  drawButton_ = buttons->addButton(QStringLiteral("Начертить"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QDialogButtonBox::Cancel);
  column->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &DrawingsExportDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &DrawingsExportDialog::reject);

  for (QRadioButton* b : {allButton_, idsButton_, folderButton_, albumButton_})
    connect(b, &QRadioButton::toggled, this, &DrawingsExportDialog::updateEnabled);
  connect(formatList_, &QComboBox::currentIndexChanged, this, &DrawingsExportDialog::updateEnabled);
  connect(folderBrowse_, &QPushButton::clicked, this, &DrawingsExportDialog::browseFolder);
  connect(albumBrowse_, &QPushButton::clicked, this, &DrawingsExportDialog::browseAlbum);
  updateEnabled();
  resize(560, sizeHint().height());
}

DrawingsExportRequest DrawingsExportDialog::request() const {
  DrawingsExportRequest r;
  r.all = allButton_->isChecked();
  r.ids = idsEdit_->text().trimmed();
  r.album = albumButton_->isChecked();
  r.folder = QDir::fromNativeSeparators(folderEdit_->text().trimmed());
  r.format = kFormats[std::clamp(formatList_->currentIndex(), 0, int(std::size(kFormats)) - 1)];
  r.dpi = dpiBox_->value();
  r.albumPath = QDir::fromNativeSeparators(albumEdit_->text().trimmed());
  return r;
}

void DrawingsExportDialog::updateEnabled() {
  idsEdit_->setEnabled(idsButton_->isChecked());
  const bool folder = folderButton_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{folderEdit_, folderBrowse_, formatList_})
    w->setEnabled(folder);
  const bool png = folder && request().format == DrawingFormat::Png;
  dpiLabel_->setEnabled(png);
  dpiBox_->setEnabled(png);
  albumEdit_->setEnabled(!folder);
  albumBrowse_->setEnabled(!folder);
}

void DrawingsExportDialog::browseFolder() {
  const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Папка для чертежей"),
                                                           folderEdit_->text());
  if (!chosen.isEmpty()) folderEdit_->setText(QDir::toNativeSeparators(chosen));
}

void DrawingsExportDialog::browseAlbum() {
  const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("PDF-альбом чертежей"),
                                                      albumEdit_->text(),
                                                      QStringLiteral("Документ PDF (*.pdf)"));
  if (!chosen.isEmpty())
    albumEdit_->setText(QDir::toNativeSeparators(
        chosen.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? chosen : chosen + ".pdf"));
}

void DrawingsExportDialog::accept() {
  const DrawingsExportRequest r = request();
  const auto refuse = [this](QWidget* field, const QString& message) {
    InputMessage(this, message);
    field->setFocus(Qt::OtherFocusReason);
  };
  if (!r.all) {
    if (r.ids.isEmpty()) return refuse(idsEdit_, QStringLiteral("Задайте id сверл, например 1-50,77."));
    try {
      ParseIdRanges(r.ids.toStdString());
    } catch (const std::invalid_argument& e) {
      return refuse(idsEdit_, QStringLiteral("Сверла с id: %1").arg(QString::fromUtf8(e.what())));
    }
  }
  if (!r.album && r.folder.isEmpty())
    return refuse(folderEdit_, QStringLiteral("Задайте папку для чертежей."));
  if (r.album && r.albumPath.isEmpty())
    return refuse(albumEdit_, QStringLiteral("Задайте файл PDF-альбома."));
  if (r.album && !r.albumPath.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
    return refuse(albumEdit_, QStringLiteral("Имя PDF-альбома должно кончаться на .pdf."));
  if (dpiBox_->isEnabled() && dpiBox_->value() > kMaxPngResolution) {
    dpiBox_->setValue(kMaxPngResolution);
    return refuse(dpiBox_, QStringLiteral("Больше %1 точек на дюйм не бывает: поставлено %1. Нажмите "
                                          "«OK», чтобы рисовать с ним.")
                               .arg(kMaxPngResolution));
  }
  QDialog::accept();
}

DrawBatchResult ExportDrawings(QWidget* parent, Catalogue& catalogue, const DrawingsExportRequest& request) {
  const DrillSelection selection = SelectionOf(request);
  UseStepWriter();
  DrawBatchOptions options;
  options.format = request.album ? DrawingFormat::Pdf : request.format;
  options.dpi = request.dpi;
  options.layout = request.layout;

  QProgressDialog progress(QStringLiteral("Чтение каталога…"), QStringLiteral("Отмена"), 0, 0, parent);
  progress.setObjectName("drawingsProgress");
  progress.setWindowTitle(QStringLiteral("Чертежи сверл"));
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setAutoReset(false);
  progress.setAutoClose(false);
  progress.setMinimumDuration(0);
  progress.setMinimumWidth(380);  // room for the title and the count
  progress.show();
  QCoreApplication::processEvents();
  // Told on this thread between drills; «Отмена» (or closing the dialog) stops the batch.
  std::size_t asked = 0;  // the drills of the batch, as the progress tells them
  const BatchProgress onProgress = [&](std::size_t done, std::size_t total) {
    asked = total;
    progress.setMaximum(int(std::min<std::size_t>(total, INT_MAX)));
    progress.setValue(int(std::min<std::size_t>(done, INT_MAX)));
    progress.setLabelText((IsModelFormat(options.format) ? QStringLiteral("Модели сверл: %1 из %2")
                                                         : QStringLiteral("Чертежи сверл: %1 из %2"))
                              .arg(done)
                              .arg(total));
    QCoreApplication::processEvents();
    return !progress.wasCanceled();
  };
  DrawBatchResult result;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  try {
    result = request.album ? DrawAlbum(catalogue, selection, request.albumPath, options, onProgress)
                           : DrawToFolder(catalogue, selection, request.folder, options, onProgress);
  } catch (...) {
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
  progress.close();

  QString note;
  if (request.album) {
    if (result.cancelled)
      note = QStringLiteral("Вычерчивание остановлено: альбом %1 не записан.").arg(Shown(request.albumPath));
    else if (result.drawn.empty())
      note = QStringLiteral("Альбом %1 не записан: нет ни одного чертежа.").arg(Shown(request.albumPath));
    else
      note = QStringLiteral("Альбом %1: листов %2.").arg(Shown(request.albumPath)).arg(result.drawn.size());
  } else {
    const bool models = IsModelFormat(options.format);
    if (result.cancelled)
      note = QStringLiteral("%1 остановлено: %2 %3 в папке %4: %5 из %6.")
                 .arg(models ? QStringLiteral("Построение моделей") : QStringLiteral("Вычерчивание"),
                      models ? QStringLiteral("моделей") : QStringLiteral("чертежей"),
                      Extension(options.format).toUpper(), Shown(request.folder))
                 .arg(result.drawn.size())
                 .arg(asked);
    else
      note = QStringLiteral("%1 %2 в папке %3: %4.")
                 .arg(models ? QStringLiteral("Моделей") : QStringLiteral("Чертежей"),
                      Extension(options.format).toUpper(), Shown(request.folder))
                 .arg(result.drawn.size());
  }
  if (!result.failed.empty()) {
    note += (IsModelFormat(options.format) ? QStringLiteral("\n\nНе удалось построить: %1")
                                           : QStringLiteral("\n\nНе удалось начертить: %1"))
                .arg(result.failed.size());
    for (std::size_t i = 0; i < std::min(result.failed.size(), kFailuresShown); ++i)
      note += QStringLiteral("\n") + FailedDrawingText(result.failed[i]);
    if (result.failed.size() > kFailuresShown)
      note += QStringLiteral("\n… и ещё %1").arg(result.failed.size() - kFailuresShown);
  }
  if (result.drawn.empty() && !result.cancelled)
    ErrorMessage(parent, note);
  else
    InformationMessage(parent, note);
  return result;
}

}  // namespace virdal
