#include "shell/DrawingWindowLink.h"

#include "shell/DrawingWindow.h"

#include <QWidget>

namespace virdal {

DrawingWindowLink::DrawingWindowLink(QWidget* parent) : parent_(parent) {}

DrawingWindowLink::~DrawingWindowLink() {
  // The window keeps its own copy of the drawing's pointer; it may stay open
  // while its parent lives, but not beyond a link without a parent.
  if (window_ && !parent_) delete window_;
}

void DrawingWindowLink::ConnectAutoCad() { engine_.ConnectAutoCad(); }

void DrawingWindowLink::ShowAutoCad() {
  engine_.ShowAutoCad();
  if (window_) {
    window_->show();
    window_->raise();
  }
}

void DrawingWindowLink::AddDocument(const std::string& templatePath) { engine_.AddDocument(templatePath); }

void DrawingWindowLink::SendCommand(const std::string& script) {
  engine_.SendCommand(script);
  if (!window_) {
    window_ = new DrawingWindow(parent_);
    window_->setAttribute(Qt::WA_DeleteOnClose);
    // A new window opens over the screen of the window it belongs to; one
    // already open stays where the user put it.
    window_->PlaceOnScreenOf(parent_);
  }
  const std::string messages = note_.empty() ? engine_.messageText() : note_ + "\n" + engine_.messageText();
  note_.clear();
  window_->SetDrawing(engine_.document(), QString::fromStdString(messages), name_);
  if (drill_) window_->SetDrill(*drill_);
  drill_.reset();
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void DrawingWindowLink::CloseAutoCad() {
  engine_.CloseAutoCad();
  if (window_) window_->close();
}

void DrawingWindowLink::NameDrawing(const std::string& name) { name_ = QString::fromStdString(name); }

DrawingWindow* DrawingWindowLink::window() const { return window_; }

}  // namespace virdal
