#pragma once
// What the renderer's frontend hands to its backends: solid polylines, filled
// polygons and text runs, in sheet millimetres (y upwards). Layers, line types,
// styles and blocks are already resolved; a backend only draws these.

#include <QColor>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <variant>
#include <vector>

namespace virdal::render {

// A solid polyline; line types are already cut into dashes by the frontend.
struct LinePrim {
  QPolygonF points;
  QColor colour;
  double width = 0.25;  // millimetres on paper
  bool closed = false;
};

// A filled polygon (arrowheads, solids).
struct FillPrim {
  QPolygonF polygon;
  QColor colour;
};

// One run of text on a single baseline: it starts at `origin`, `height` is the
// height of its capitals, `rotation` in degrees counter-clockwise.
struct TextPrim {
  QString text;
  QPointF origin;
  double height = 2.5;
  double rotation = 0;
  double widthFactor = 1;
  QColor colour;
};

using Primitive = std::variant<LinePrim, FillPrim, TextPrim>;

// A drawing turned into primitives once, replayed by every backend.
struct DisplayList {
  QRectF sheet{0, 0, 841, 594};  // the sheet's outer rectangle, y upwards
  std::vector<Primitive> items;
};

}  // namespace virdal::render
