#pragma once
// The drawing on screen: the whole sheet fitted into the widget at first,
// zoom with the wheel about the cursor, pan by dragging.

#include "cad/render/RenderPrimitives.h"

#include <QPointF>
#include <QWidget>

namespace virdal {

class DrawingView : public QWidget {
  Q_OBJECT
 public:
  explicit DrawingView(QWidget* parent = nullptr);

  // Shows `list` (made for the screen's colours); the view fits the sheet.
  void SetDisplayList(render::DisplayList list);
  const render::DisplayList& displayList() const { return list_; }

  // Device pixels per sheet millimetre.
  double zoom() const { return pxPerMm_; }
  // The sheet point under a widget point, and back.
  QPointF SheetAt(const QPointF& widgetPos) const;
  QPointF WidgetAt(const QPointF& sheetPos) const;

  // Zooms by `factor` keeping the sheet point under `widgetPos` where it is.
  void ZoomAt(const QPointF& widgetPos, double factor);
  void PanBy(const QPointF& widgetDelta);

  static constexpr double kMinZoom = 0.02;
  static constexpr double kMaxZoom = 400;
  // The zoom of one wheel notch or key press.
  static constexpr double kZoomStep = 1.25;

 public slots:
  // The whole sheet in the middle of the view, with a small margin.
  void FitSheet();
  // One step of the keys + and −, about the middle of the view.
  void ZoomIn();
  void ZoomOut();

 signals:
  // The cursor over the sheet, in millimetres.
  void CursorMoved(QPointF sheetPos);
  void ZoomChanged(double pxPerMm);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;

 private:
  render::DisplayList list_;
  double pxPerMm_ = 1;
  QPointF topLeft_;  // widget position of the sheet's upper left corner
  bool fitted_ = true;  // the sheet follows the widget's size until zoomed or panned
  bool dragging_ = false;
  QPointF dragFrom_;
};

}  // namespace virdal
