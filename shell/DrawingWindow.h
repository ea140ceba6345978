#pragma once
// The window with the drawing made by the built-in engine: the sheet on screen
// (fit, zoom, pan), saving as DXF, PDF, SVG or PNG, printing, and the engine's
// messages about the script.

#include "cad/Model.h"
#include "cad/render/SvgWriter.h"
#include "records/DrillRecords.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QDockWidget;
class QLabel;
class QPlainTextEdit;
class QPrinter;
class QTabWidget;

namespace virdal {

class DrawingView;
class ModelTab;

class DrawingWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit DrawingWindow(QWidget* parent = nullptr);
  ~DrawingWindow() override;

  // Opens where the designer left it; the first time centred on the screen
  // `owner` is on (the primary screen without one), sized to that screen.
  void PlaceOnScreenOf(const QWidget* owner);

  // Shows `drawing`; `messages` are the engine's messages about the script,
  // one a line (empty: none); `title` names the drawing in the caption and,
  // made safe for a file name, as the default file name.
  void SetDrawing(std::shared_ptr<const cad::Drawing> drawing, const QString& messages,
                  const QString& title = {});
  const cad::Drawing* drawing() const { return drawing_.get(); }
  QString messages() const;
  // The drill the drawing is of: its 3D model is made in the background
  // for the tab «Модель» and «Сохранить модель…».
  void SetDrill(const DrillForDrawing& drill);

  // Writes the drawing by the file's extension (.dxf, .pdf, .svg, .png; PNG at
  // `dpi`; SVG texts as `svgText` says). Throws std::runtime_error with a
  // Russian message.
  void SaveTo(const QString& path, double dpi = 150, render::SvgText svgText = render::SvgText::Outlines) const;
  // The file name «Сохранить как…» offers: the title made safe for a file
  // name (no path separators or control characters), «чертёж» when that
  // leaves nothing; with the DXF extension.
  QString SuggestedFileName() const;
  // What the save dialog does with the file and filter chosen: the filter's
  // extension when the name has none, the SVG text its filter names, the
  // resolution asked for a PNG; errors in a box.
  void SaveChosen(QString path, const QString& filter);

  // The save dialog and the PNG resolution question (nothing: cancelled);
  // tests answer them instead of a user. nullptr restores the dialogs.
  struct SaveChoice {
    QString path;
    QString filter;
  };
  using SaveDialog = std::function<std::optional<SaveChoice>(
      QWidget* parent, const QString& suggestedPath, const QStringList& filters)>;
  static void SetSaveDialog(SaveDialog dialog);
  using ResolutionQuestion = std::function<std::optional<int>(QWidget* parent, int suggestedDpi)>;
  static void SetResolutionQuestion(ResolutionQuestion question);
  static constexpr int kDefaultPngDpi = 150;
  // The print dialog (false: cancelled); tests answer it. nullptr restores it.
  using PrintDialog = std::function<bool(QWidget* parent, QPrinter& printer)>;
  static void SetPrintDialog(PrintDialog dialog);
  // The document name printing gives: the title made safe, with «.pdf».
  QString PrintDocumentName() const;
  // The save dialog's filter used last (the DXF filter before any save).
  static QString LastSaveFilter();
  // The PNG resolution question: `suggested` first; a number over the
  // largest resolution is set to it with a note, the dialog staying open.
  static std::optional<int> AskPngResolution(QWidget* parent, int suggested);
  // Writes the drill's model (.step/.stp or .stl by the extension). Throws
  // std::runtime_error with a Russian message (no model yet, or why there is
  // none; a file that cannot be written).
  void SaveModelTo(const QString& path) const;
  // The file name «Сохранить модель…» offers: as SuggestedFileName, .step.
  QString SuggestedModelFileName() const;
  // The filters of the model's save dialog: STEP, STL.
  static QStringList ModelSaveFilters();

  // Draws the sheet on `printer`: at 1:1, centred on the paper, when the
  // paper holds the sheet (its edges may then fall into the printer's
  // margins, the frame does not); otherwise scaled down to fit the printable
  // area. Returns the scale used (1 for true size).
  double PrintTo(QPrinter& printer) const;

  DrawingView* view() const { return view_; }
  QAction* saveAction() const { return saveAction_; }
  QAction* printAction() const { return printAction_; }
  QAction* fitAction() const { return fitAction_; }
  QAction* messagesAction() const { return messagesAction_; }
  QAction* saveModelAction() const { return saveModelAction_; }
  QTabWidget* tabs() const { return tabs_; }
  ModelTab* modelTab() const { return modelTab_; }

  // The filters of the save dialog, in the order DXF, PDF, SVG (texts as
  // outlines), SVG with live text, PNG.
  static QStringList SaveFilters();

 public slots:
  void SaveAs();  // asks for a file, then SaveTo; errors in a box
  void Print();   // the print dialog, then PrintTo
  void SaveModel();  // asks for a file, then SaveModelTo; errors in a box

 private:
  void ShowError(const QString& text);

  std::shared_ptr<const cad::Drawing> drawing_;
  QString title_;
  QString lastFolder_;
  DrawingView* view_ = nullptr;
  QDockWidget* messagesDock_ = nullptr;
  QPlainTextEdit* messagesText_ = nullptr;
  QLabel* noteLabel_ = nullptr;
  QLabel* cursorLabel_ = nullptr;
  QLabel* zoomLabel_ = nullptr;
  QAction* saveAction_ = nullptr;
  QAction* printAction_ = nullptr;
  QAction* fitAction_ = nullptr;
  QAction* messagesAction_ = nullptr;
  QAction* zoomInAction_ = nullptr;
  QAction* zoomOutAction_ = nullptr;
  QAction* saveModelAction_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  ModelTab* modelTab_ = nullptr;
};

}  // namespace virdal
