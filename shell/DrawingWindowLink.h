#pragma once
// The built-in engine as the CAD link of the windows: the engine draws the
// script, and the drawing window shows the result, as AutoCAD would show its
// drawing. "Закрыть AutoCad " closes the window.

#include "acad/CadLink.h"
#include "acad/EngineLink.h"
#include "records/DrillRecords.h"

#include <QPointer>

#include <optional>

class QWidget;

namespace virdal {

class DrawingWindow;

class DrawingWindowLink : public CadLink {
 public:
  // `parent`: the window the drawing window belongs to (it closes with it).
  explicit DrawingWindowLink(QWidget* parent = nullptr);
  ~DrawingWindowLink() override;

  void ConnectAutoCad() override;
  // Raises the drawing window when it is open; a new one opens with the drawing.
  void ShowAutoCad() override;
  // A new document from the template (see EngineLink::AddDocument).
  void AddDocument(const std::string& templatePath) override;
  // The engine runs the script; then the window opens (or is brought to the
  // front) showing the drawing and the engine's messages.
  void SendCommand(const std::string& script) override;
  // Drops the engine's document and closes the window.
  void CloseAutoCad() override;
  // The next drawing's name: the window's caption and the default file name.
  void NameDrawing(const std::string& name) override;

  // A note the window shows above the engine's messages of the next drawing
  // sent (how its sheet was laid out); empty: none.
  void SetNote(const std::string& note) { note_ = note; }
  // The drill of the next drawing sent, whose model the window then makes.
  void SetDrill(const DrillForDrawing& drill) { drill_ = drill; }

  // The window; nullptr before the first drawing and after it was closed.
  DrawingWindow* window() const;
  const EngineLink& engine() const { return engine_; }

 private:
  EngineLink engine_;
  QPointer<QWidget> parent_;
  QPointer<DrawingWindow> window_;
  QString name_;
  std::string note_;
  std::optional<DrillForDrawing> drill_;
};

}  // namespace virdal
