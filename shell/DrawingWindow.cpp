#include "shell/DrawingWindow.h"

#include "app/DrawBatch.h"
#include "shell/DrawingView.h"
#include "cad/Dxf.h"
#include "cad/render/Frontend.h"
#include "shell/MessageBoxes.h"
#include "shell/Settings.h"
#include "shell/WindowPlaces.h"
#include "shell/ModelTab.h"
#include "app/DrillModel.h"
#include "cad/render/RenderBackend.h"
#include "cad/render/RenderFiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QDialogButtonBox>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>
#include <stdexcept>

namespace virdal {

namespace {
DrawingWindow::SaveDialog& SaveDialogHook() {
  static DrawingWindow::SaveDialog hook;
  return hook;
}
DrawingWindow::ResolutionQuestion& ResolutionHook() {
  static DrawingWindow::ResolutionQuestion hook;
  return hook;
}
DrawingWindow::PrintDialog& PrintDialogHook() {
  static DrawingWindow::PrintDialog hook;
  return hook;
}
}  // namespace

void DrawingWindow::SetSaveDialog(SaveDialog dialog) { SaveDialogHook() = std::move(dialog); }

void DrawingWindow::SetResolutionQuestion(ResolutionQuestion question) {
  ResolutionHook() = std::move(question);
}

void DrawingWindow::SetPrintDialog(PrintDialog dialog) { PrintDialogHook() = std::move(dialog); }

DrawingWindow::DrawingWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Чертёж сверла"));
  resize(1280, 860);

  view_ = new DrawingView(this);
  // The drawing, and beside it the drill's solid.
  tabs_ = new QTabWidget(this);
  tabs_->setDocumentMode(true);
  tabs_->addTab(view_, QStringLiteral("Чертёж"));
  modelTab_ = new ModelTab(tabs_);
  tabs_->addTab(modelTab_, QStringLiteral("Модель"));
  setCentralWidget(tabs_);

  QMenu* file = menuBar()->addMenu(QStringLiteral("&Файл"));
  saveAction_ = file->addAction(QStringLiteral("Сохранить как…"), this, &DrawingWindow::SaveAs);
  // The window's one save command: Ctrl+S, and the platform's «save as» keys.
  QList<QKeySequence> saveKeys{QKeySequence(QKeySequence::Save)};
  for (const QKeySequence& k : QKeySequence::keyBindings(QKeySequence::SaveAs))
    if (!saveKeys.contains(k)) saveKeys << k;
  saveAction_->setShortcuts(saveKeys);
  saveModelAction_ = file->addAction(QStringLiteral("Сохранить модель…"), this, &DrawingWindow::SaveModel);
  saveModelAction_->setEnabled(false);
  connect(modelTab_, &ModelTab::modelChanged, this, [this] {
    saveModelAction_->setEnabled(modelTab_->built() && modelTab_->built()->model.solid);
  });
  printAction_ = file->addAction(QStringLiteral("Печать…"), this, &DrawingWindow::Print);
  printAction_->setShortcut(QKeySequence::Print);
  file->addSeparator();
  QAction* close = file->addAction(QStringLiteral("Закрыть"), this, &QWidget::close);
  close->setShortcut(QKeySequence::Close);

  QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("&Вид"));
  fitAction_ = viewMenu->addAction(QStringLiteral("Показать лист целиком"), view_, &DrawingView::FitSheet);
  fitAction_->setShortcut(QKeySequence(Qt::Key_Home));
  zoomInAction_ = viewMenu->addAction(QStringLiteral("Крупнее"), view_, &DrawingView::ZoomIn);
  zoomInAction_->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal),
                               QKeySequence(QKeySequence::ZoomIn)});
  zoomOutAction_ = viewMenu->addAction(QStringLiteral("Мельче"), view_, &DrawingView::ZoomOut);
  zoomOutAction_->setShortcuts({QKeySequence(Qt::Key_Minus), QKeySequence(QKeySequence::ZoomOut)});
  // Esc closes the window, as it closes the program's dialogs.
  auto* escape = new QAction(this);
  escape->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(escape, &QAction::triggered, this, &QWidget::close);
  addAction(escape);

  messagesText_ = new QPlainTextEdit(this);
  messagesText_->setReadOnly(true);
  messagesText_->setPlaceholderText(QStringLiteral("Чертёж выполнен без замечаний."));
  messagesDock_ = new QDockWidget(QStringLiteral("Сообщения"), this);
  messagesDock_->setObjectName(QStringLiteral("messages"));
  messagesDock_->setWidget(messagesText_);
  addDockWidget(Qt::BottomDockWidgetArea, messagesDock_);
  // A few lines of messages; the drawing keeps the room.
  resizeDocks({messagesDock_}, {120}, Qt::Vertical);
  messagesDock_->hide();
  messagesAction_ = messagesDock_->toggleViewAction();
  messagesAction_->setText(QStringLiteral("Сообщения"));
  viewMenu->addAction(messagesAction_);

  // Three fields of their own, so that none paints over another: the note
  // about the engine's messages, the cursor's place, the zoom.
  noteLabel_ = new QLabel(this);
  noteLabel_->setObjectName(QStringLiteral("noteLabel"));
  cursorLabel_ = new QLabel(this);
  cursorLabel_->setObjectName(QStringLiteral("cursorLabel"));
  cursorLabel_->setMinimumWidth(cursorLabel_->fontMetrics().horizontalAdvance(
      QStringLiteral("X 0000,00  Y 0000,00 мм")));
  zoomLabel_ = new QLabel(this);
  statusBar()->addWidget(noteLabel_, 1);
  statusBar()->addPermanentWidget(cursorLabel_);
  statusBar()->addPermanentWidget(zoomLabel_);
  connect(view_, &DrawingView::CursorMoved, this, [this](QPointF p) {
    cursorLabel_->setText(QStringLiteral("X %1  Y %2 мм")
                              .arg(QLocale().toString(p.x(), 'f', 2), QLocale().toString(p.y(), 'f', 2)));
  });
  connect(view_, &DrawingView::ZoomChanged, this, [this](double pxPerMm) {
    zoomLabel_->setText(QStringLiteral("Масштаб экрана %1 пикс./мм").arg(QLocale().toString(pxPerMm, 'f', 2)));
  });

  saveAction_->setEnabled(false);
  printAction_->setEnabled(false);
}

DrawingWindow::~DrawingWindow() = default;

void DrawingWindow::PlaceOnScreenOf(const QWidget* owner) {
  // Where the designer left it, when it was shown before.
  if (PlaceWindow(this, "DrawingWindow")) return;
  const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // Most of the screen, room left for the window's frame.
  const QSize size(area.width() * 9 / 10, area.height() * 9 / 10);
  resize(size);
  move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void DrawingWindow::SetDrawing(std::shared_ptr<const cad::Drawing> drawing, const QString& messages,
                               const QString& title) {
  drawing_ = std::move(drawing);
  title_ = title;
  setWindowTitle(title.isEmpty() ? QStringLiteral("Чертёж сверла")
                                 : QStringLiteral("Чертёж сверла %1").arg(title));
  render::RenderOptions options;
  options.scheme = render::ColourScheme::Screen;
  options.skipNonPlotting = false;
  view_->SetDisplayList(drawing_ ? render::RenderDrawing(*drawing_, options) : render::DisplayList{});
  messagesText_->setPlainText(messages);
  statusBar()->clearMessage();
  if (view_->displayList().incomplete) {
    noteLabel_->setText(
        QStringLiteral("Чертёж показан не весь: он сложнее, чем можно нарисовать за разумное время"));
  } else if (!messages.trimmed().isEmpty()) {
    const int n = static_cast<int>(messages.trimmed().count(QLatin1Char('\n'))) + 1;
    noteLabel_->setText(QStringLiteral("Сообщений движка о сценарии: %1 (Вид → Сообщения)").arg(n));
  } else {
    noteLabel_->clear();
  }
  saveAction_->setEnabled(drawing_ != nullptr);
  printAction_->setEnabled(drawing_ != nullptr);
}

QString DrawingWindow::messages() const { return messagesText_->toPlainText(); }

void DrawingWindow::SetDrill(const DrillForDrawing& drill) {
  saveModelAction_->setEnabled(false);
  modelTab_->SetDrill(drill);
}

QStringList DrawingWindow::SaveFilters() {
  return {QStringLiteral("Чертёж DXF (*.dxf)"), QStringLiteral("Документ PDF (*.pdf)"),
          QStringLiteral("Рисунок SVG (*.svg)"), QStringLiteral("Рисунок SVG, живой текст (*.svg)"),
          QStringLiteral("Изображение PNG (*.png)")};
}

void DrawingWindow::SaveTo(const QString& path, double dpi, render::SvgText svgText) const {
  if (!drawing_) throw std::runtime_error("Нет чертежа для сохранения");
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == QLatin1String("dxf")) {
    cad::WriteDxf(*drawing_, path.toStdString());
    return;
  }
  if (!render::WriteRendered(*drawing_, path, dpi, svgText))
    throw std::runtime_error(
        QStringLiteral("Формат файла «%1» не поддерживается: выберите .dxf, .pdf, .svg или .png")
            .arg(QFileInfo(path).fileName())
            .toStdString());
}

QString DrawingWindow::SuggestedFileName() const {
  const QString safe = SafeFileName(title_);
  return (safe.isEmpty() ? QStringLiteral("чертёж") : safe) + QStringLiteral(".dxf");
}

void DrawingWindow::SaveAs() {
  if (!drawing_) return;
  const QStringList filters = SaveFilters();
  QString folder = lastFolder_;
  if (folder.isEmpty()) folder = DrawingsFolderSetting();
  if (folder.isEmpty()) folder = QDir::currentPath();
  // The format used last is offered first, its extension on the name.
  const QString format = LastSaveFilter();
  static const char* exts[] = {"dxf", "pdf", "svg", "svg", "png"};
  const QString name = QFileInfo(SuggestedFileName()).completeBaseName() + QLatin1Char('.') +
                       QString::fromLatin1(exts[std::max<qsizetype>(0, filters.indexOf(format))]);
  const QString suggested = QDir(folder).filePath(name);
  std::optional<SaveChoice> choice;
  if (SaveDialogHook()) {
    choice = SaveDialogHook()(this, suggested, filters);
  } else {
    QString selected = format;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить как…"), suggested,
                                                      filters.join(QStringLiteral(";;")), &selected);
    if (!path.isEmpty()) choice = SaveChoice{path, selected};
  }
  if (!choice || choice->path.isEmpty()) return;
  SaveChosen(choice->path, choice->filter);
}

void DrawingWindow::SaveChosen(QString path, const QString& filter) {
  const QStringList filters = SaveFilters();
  const qsizetype chosen = std::max<qsizetype>(0, filters.indexOf(filter));
  StoreSetting("DrawingFormat", filters[chosen]);
  if (QFileInfo(path).suffix().isEmpty()) {
    static const char* exts[] = {".dxf", ".pdf", ".svg", ".svg", ".png"};
    path += QString::fromLatin1(exts[chosen]);
  }
  const render::SvgText svgText = chosen == 3 ? render::SvgText::Live : render::SvgText::Outlines;
  int dpi = PngResolutionSetting();
  if (QFileInfo(path).suffix().toLower() == QLatin1String("png")) {
    std::optional<int> asked;
    if (ResolutionHook())
      asked = ResolutionHook()(this, dpi);
    else
      asked = AskPngResolution(this, dpi);
    if (!asked) return;
    dpi = std::clamp(*asked, kMinPngResolution, kMaxPngResolution);
  }
  lastFolder_ = QFileInfo(path).absolutePath();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    SaveTo(path, dpi, svgText);
    QApplication::restoreOverrideCursor();
    statusBar()->showMessage(QStringLiteral("Сохранено: %1").arg(QDir::toNativeSeparators(path)), 5000);
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    ShowError(FailureText(e));
  }
}

QStringList DrawingWindow::ModelSaveFilters() {
  return {QStringLiteral("Модель STEP (*.step *.stp)"), QStringLiteral("Модель STL (*.stl)")};
}

QString DrawingWindow::SuggestedModelFileName() const {
  QString name = SuggestedFileName();
  name.chop(4);  // ".dxf"
  return name + QStringLiteral(".step");
}

void DrawingWindow::SaveModelTo(const QString& path) const {
  const ModelBuilt* built = modelTab_->built();
  if (!built)
    throw std::runtime_error(modelTab_->building() ? "Модель сверла ещё строится: сохраните её, когда она появится "
                                                     "на вкладке «Модель»"
                                                   : "Нет модели сверла для сохранения");
  WriteDrillModel(built->model, path.toStdString());
}

void DrawingWindow::SaveModel() {
  if (!saveModelAction_->isEnabled()) return;
  const QStringList filters = ModelSaveFilters();
  const QString folder = lastFolder_.isEmpty() ? QDir::currentPath() : lastFolder_;
  const QString suggested = QDir(folder).filePath(SuggestedModelFileName());
  std::optional<SaveChoice> choice;
  if (SaveDialogHook()) {
    choice = SaveDialogHook()(this, suggested, filters);
  } else {
    QString selected = filters.front();
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить модель…"), suggested,
                                                      filters.join(QStringLiteral(";;")), &selected);
    if (!path.isEmpty()) choice = SaveChoice{path, selected};
  }
  if (!choice || choice->path.isEmpty()) return;
  QString path = choice->path;
  // A name without an extension takes its filter's.
  if (QFileInfo(path).suffix().isEmpty())
    path += filters.indexOf(choice->filter) == 1 ? QStringLiteral(".stl") : QStringLiteral(".step");
  lastFolder_ = QFileInfo(path).absolutePath();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    SaveModelTo(path);
    QApplication::restoreOverrideCursor();
    statusBar()->showMessage(QStringLiteral("Сохранено: %1").arg(QDir::toNativeSeparators(path)), 5000);
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    ShowError(FailureText(e));
  }
}

double DrawingWindow::PrintTo(QPrinter& printer) const {
  if (!drawing_) throw std::runtime_error("Нет чертежа для печати");
  const render::DisplayList list = render::RenderDrawing(*drawing_, {});
  const QPageLayout layout = printer.pageLayout();
  const QSizeF paper = layout.fullRect(QPageLayout::Millimeter).size();
  // A sheet the paper holds is printed at true size on the whole paper; the
  // printer's margins only clip what lies in them (the trimmed edge, not the
  // frame). A smaller paper gets the sheet scaled into its printable area.
  constexpr double kToleranceMm = 0.5;  // page sizes are kept in points
  const bool trueSize = list.sheet.width() <= paper.width() + kToleranceMm &&
                        list.sheet.height() <= paper.height() + kToleranceMm;
  printer.setFullPage(trueSize);
  const QRectF page = trueSize ? layout.fullRectPixels(printer.resolution())
                               : layout.paintRectPixels(printer.resolution());
  const double pxPerMm = printer.resolution() / 25.4;
  const double k = trueSize ? 1.0
                            : std::min(page.width() / (list.sheet.width() * pxPerMm),
                                       page.height() / (list.sheet.height() * pxPerMm));
  QPainter painter;
  if (!painter.begin(&printer)) throw std::runtime_error("Не удалось начать печать");
  const double scale = pxPerMm * k;
  const QPointF topLeft((page.width() - list.sheet.width() * scale) / 2,
                        (page.height() - list.sheet.height() * scale) / 2);
  render::PainterBackend backend(painter, render::SheetTransform(list.sheet, scale, topLeft));
  render::Replay(list, backend);
  painter.end();
  return k;
}

QString DrawingWindow::PrintDocumentName() const {
  // The print dialog names its file after the document, cut at its last
  // dot: the extension keeps the designation whole («000.000-02.pdf»).
  const QString safe = SafeFileName(title_);
  return (safe.isEmpty() ? QStringLiteral("чертёж") : safe) + QStringLiteral(".pdf");
}

void DrawingWindow::Print() {
  if (!drawing_) return;
  if (QPrinterInfo::availablePrinters().isEmpty())
    InformationMessage(this, QStringLiteral("Принтер не найден: в системе не установлено ни одного "
                                            "принтера. Чертёж можно напечатать в файл PDF."));
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A1));
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setDocName(PrintDocumentName());
  if (PrintDialogHook()) {
    if (!PrintDialogHook()(this, printer)) return;
  } else {
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Печать…"));
    if (dialog.exec() != QDialog::Accepted) return;
  }
  try {
    PrintTo(printer);
  } catch (const std::exception& e) {
    ShowError(FailureText(e));
    return;
  }
  const QString file = printer.outputFileName();
  statusBar()->showMessage(
      file.isEmpty() ? QStringLiteral("Чертёж отправлен на принтер «%1»").arg(printer.printerName())
                     : QStringLiteral("Чертёж напечатан в файл %1").arg(QDir::toNativeSeparators(
                           QFileInfo(file).absoluteFilePath())));
}

QString DrawingWindow::LastSaveFilter() {
  const QStringList filters = SaveFilters();
  const QString kept = QSettings(kOrganization, kApplication).value("DrawingFormat").toString();
  return filters.contains(kept) ? kept : filters.front();
}

std::optional<int> DrawingWindow::AskPngResolution(QWidget* parent, int suggested) {
  QDialog question(parent);
  question.setObjectName(QStringLiteral("pngResolutionDialog"));
  question.setWindowTitle(QStringLiteral("Изображение PNG"));
  auto* column = new QVBoxLayout(&question);
  auto* label = new QLabel(QStringLiteral("Разрешение (точек на дюйм, от %1 до %2):")
                               .arg(kMinPngResolution)
                               .arg(kMaxPngResolution),
                           &question);
  column->addWidget(label);
  // Room for any number typed: one over the limit is brought down with a
  // word, not cut to its first digits.
  auto* box = new QSpinBox(&question);
  box->setObjectName(QStringLiteral("dpiBox"));
  box->setRange(kMinPngResolution, 99999);
  box->setSingleStep(10);
  box->setValue(suggested);
  column->addWidget(box);
  auto* note = new QLabel(&question);
  note->setObjectName(QStringLiteral("dpiNote"));
  note->setWordWrap(true);
  note->hide();
  column->addWidget(note);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &question);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
  column->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &question, &QDialog::reject);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &question, [&] {
    box->interpretText();
    if (box->value() <= kMaxPngResolution) {
      question.accept();
      return;
    }
    note->setText(QStringLiteral("Больше %1 точек на дюйм не бывает: поставлено %1. Нажмите «OK», "
                                 "чтобы сохранить с ним.")
                      .arg(kMaxPngResolution));
    note->show();
    box->setValue(kMaxPngResolution);
    box->selectAll();
  });
  // The whole title in the frame, with room for the frame's buttons.
  question.setMinimumWidth(std::max(320, question.fontMetrics().horizontalAdvance(question.windowTitle()) + 200));
  box->setFocus();
  box->selectAll();
  if (question.exec() != QDialog::Accepted) return std::nullopt;
  return box->value();
}

void DrawingWindow::ShowError(const QString& text) {
  QMessageBox::critical(this, QStringLiteral("Вирдал"), text);
}

}  // namespace virdal
