#include "shell/DrawingView.h"

#include "shell/MessageBoxes.h"
#include "cad/render/Palette.h"
#include "cad/render/RenderBackend.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>

namespace virdal {

DrawingView::DrawingView(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::CrossCursor);
  setMinimumSize(200, 150);
}

void DrawingView::SetDisplayList(render::DisplayList list) {
  list_ = std::move(list);
  FitSheet();
}

QPointF DrawingView::SheetAt(const QPointF& p) const {
  const QRectF& s = list_.sheet;
  return {s.left() + (p.x() - topLeft_.x()) / pxPerMm_, s.top() + s.height() - (p.y() - topLeft_.y()) / pxPerMm_};
}

QPointF DrawingView::WidgetAt(const QPointF& q) const {
  const QRectF& s = list_.sheet;
  return {topLeft_.x() + (q.x() - s.left()) * pxPerMm_, topLeft_.y() + (s.top() + s.height() - q.y()) * pxPerMm_};
}

void DrawingView::FitSheet() {
  const QRectF& s = list_.sheet;
  if (width() <= 0 || height() <= 0 || s.isEmpty()) return;
  constexpr double kMargin = 0.96;
  pxPerMm_ = std::clamp(std::min(width() / s.width(), height() / s.height()) * kMargin, kMinZoom, kMaxZoom);
  topLeft_ = QPointF((width() - s.width() * pxPerMm_) / 2, (height() - s.height() * pxPerMm_) / 2);
  fitted_ = true;
  emit ZoomChanged(pxPerMm_);
  update();
}

void DrawingView::ZoomAt(const QPointF& widgetPos, double factor) {
  if (!(factor > 0)) return;
  const QPointF fixed = SheetAt(widgetPos);
  pxPerMm_ = std::clamp(pxPerMm_ * factor, kMinZoom, kMaxZoom);
  // Put the same sheet point back under the cursor.
  topLeft_ += widgetPos - WidgetAt(fixed);
  fitted_ = false;
  emit ZoomChanged(pxPerMm_);
  update();
}

void DrawingView::PanBy(const QPointF& d) {
  topLeft_ += d;
  fitted_ = false;
  update();
}

void DrawingView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), render::Background(render::ColourScheme::Screen));
  // A paint that fails (memory ran out) shows why, in place of the sheet.
  QString failure;
  try {
    render::ScreenBackend backend(painter, render::SheetTransform(list_.sheet, pxPerMm_, topLeft_));
    render::Replay(list_, backend);
    return;
  } catch (const std::exception& e) {
    failure = FailureText(e);
  }
  painter.resetTransform();
  painter.fillRect(rect(), render::Background(render::ColourScheme::Screen));
  painter.setPen(Qt::white);
  painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, failure);
}

void DrawingView::resizeEvent(QResizeEvent*) {
  // Until the user zooms or pans, the sheet follows the window's size.
  if (fitted_) FitSheet();
}

void DrawingView::wheelEvent(QWheelEvent* e) {
  // The wheel zooms, with Ctrl too (as CAD programs do).
  const double steps = e->angleDelta().y() / 120.0;
  if (steps != 0) ZoomAt(e->position(), std::pow(kZoomStep, steps));
  e->accept();
}

void DrawingView::ZoomIn() { ZoomAt(QRectF(rect()).center(), kZoomStep); }

void DrawingView::ZoomOut() { ZoomAt(QRectF(rect()).center(), 1 / kZoomStep); }

// The arrows move the view over the sheet by an eighth of its size (the
// sheet moves the other way, as a scroll bar moves it).
void DrawingView::keyPressEvent(QKeyEvent* e) {
  const double dx = width() / 8.0, dy = height() / 8.0;
  switch (e->key()) {
    case Qt::Key_Left: PanBy({dx, 0}); break;
    case Qt::Key_Right: PanBy({-dx, 0}); break;
    case Qt::Key_Up: PanBy({0, dy}); break;
    case Qt::Key_Down: PanBy({0, -dy}); break;
    default: QWidget::keyPressEvent(e); return;
  }
  e->accept();
}

void DrawingView::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton || e->button() == Qt::MiddleButton) {
    dragging_ = true;
    dragFrom_ = e->position();
    setCursor(Qt::ClosedHandCursor);
  }
}

void DrawingView::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_) {
    PanBy(e->position() - dragFrom_);
    dragFrom_ = e->position();
  }
  emit CursorMoved(SheetAt(e->position()));
}

void DrawingView::mouseReleaseEvent(QMouseEvent* e) {
  if (dragging_ && (e->button() == Qt::LeftButton || e->button() == Qt::MiddleButton)) {
    dragging_ = false;
    setCursor(Qt::CrossCursor);
  }
}

void DrawingView::mouseDoubleClickEvent(QMouseEvent* e) {
  // A double click of the middle button shows the whole sheet, as in CAD programs.
  if (e->button() == Qt::MiddleButton) FitSheet();
}

}  // namespace virdal
