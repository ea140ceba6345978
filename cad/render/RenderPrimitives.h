#pragma once
// What the renderer's frontend hands to its backends: solid polylines, filled
// polygons and text runs, in sheet millimetres (y upwards). Layers, line types,
// styles and blocks are already resolved; a backend only draws these.

#include "cad/TextMetrics.h"

#include <QColor>
#include <QPainterPath>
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

// A run of text laid out in the drafting font (glyphs, frame, boxes in sheet
// millimetres) with its glyph outlines as a path and its colour.
struct GlyphRun {
  cad::TextRun run;
  QPainterPath outline;  // sheet millimetres, y upwards
  QColor colour;
};

// One line of a text: the line as a whole (its text, where it starts and how
// long it is) and the runs it is drawn with.
struct TextPrim {
  cad::TextLine line;
  std::vector<GlyphRun> runs;
  QColor colour;  // the text's own colour
  QString text() const { return QString::fromStdString(line.text); }
};

using Primitive = std::variant<LinePrim, FillPrim, TextPrim>;

// A drawing turned into primitives once, replayed by every backend.
struct DisplayList {
  QRectF sheet{0, 0, 841, 594};  // the sheet's outer rectangle, y upwards
  std::vector<Primitive> items;
  // Part of the drawing was left out: it would have cost more than a drawing
  // may (cad/Limits.h).
  bool incomplete = false;
};

}  // namespace virdal::render
