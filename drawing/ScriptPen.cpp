// The pen that writes the drawing script: each stroke as the CAD program's
// command with its answers, as AutoCAD's command line takes them.

#include "Pen.h"

namespace virdal {

void ScriptPen::Layer(std::string_view layer) { w_.Layer(layer); }

void ScriptPen::DimStyle(std::string_view style) { w_.Answer("_.-dimstyle").Enter().Answer(style); }

void ScriptPen::Line(std::span<const Point> points, bool close) {
  w_.Answer("_.line");
  for (const Point& p : points) w_.At(p);
  if (close) w_.Answer("_c");
  else w_.Enter();
}

void ScriptPen::Polyline(std::span<const Point> points, bool closed) {
  w_.Answer("_.pline");
  for (const Point& p : points) w_.At(p);
  if (closed) w_.Answer("_c");
  else w_.Enter();
}

// The three-point arc takes no closing empty answer.
void ScriptPen::Arc(Point a, Point b, Point c) { w_.Answer("_.arc").At(a).At(b).At(c); }

void ScriptPen::Circle(Point centre, Point through) { w_.Answer("_.circle").At(centre).At(through); }

// Fit points, the empty answer, then start and end tangents.
void ScriptPen::Spline(std::span<const Point> fit, Point startTangent, Point endTangent) {
  w_.Answer("_.spline");
  for (const Point& p : fit) w_.At(p);
  w_.Enter().At(startTangent).At(endTangent);
}

// The window's corners, the empty answer that ends the selection, the
// mirror line, and the empty answer that keeps the originals.
void ScriptPen::Mirror(Point from, Point to, Point axisA, Point axisB) {
  w_.Answer("_.mirror").At(from).At(to).Enter().At(axisA).At(axisB).Enter();
}

void ScriptPen::Name(std::string_view handle) { w_.Handle(handle); }

void ScriptPen::EraseWindow(Point from, Point to) { w_.Answer("_.erase").Answer("_w").At(from).At(to).Enter(); }

// AutoCAD 2000 and later: the pattern's properties first, then the objects
// to hatch (the last one), the empty answer that ends the selection and the
// one that ends the command.
void ScriptPen::Hatch(std::string_view pattern, double scale, double angle) {
  w_.Answer("_.-hatch").Answer("_p").Answer(pattern);
  w_.Number(scale).Enter().Number(angle).Enter();
  w_.Answer("_s").Answer("_l").Enter().Enter();
}

void ScriptPen::Linear(Point p1, Point p2, DimDirection direction, bool say, std::string_view text,
                       Point location) {
  w_.Answer("_.dimlinear").At(p1).At(p2);
  if (say) w_.Answer(direction == DimDirection::Vertical ? "_v" : "_h");
  w_.Answer("_t").Answer(text).At(location);
}

void ScriptPen::Aligned(Point p1, Point p2, bool strayVertical, std::string_view text, Point location) {
  w_.Answer("_.dimaligned").At(p1).At(p2);
  if (strayVertical) w_.Answer("_v");
  w_.Answer("_t").Answer(text).At(location);
}

void ScriptPen::Radius(std::string_view arc, Point pick, std::string_view text, Point location) {
  w_.Answer("_.dimradius").Pick(arc, pick).Answer("_t").Answer(text).At(location);
}

void ScriptPen::Angular(std::string_view line1, Point pick1, std::string_view line2, Point pick2,
                        std::string_view text, Point location) {
  w_.Answer("_.dimangular").Pick(line1, pick1).Pick(line2, pick2).Answer("_t").Answer(text).At(location);
}

void ScriptPen::Text(Point at, double height, double rotation, std::string_view text) {
  w_.Answer("_.-text").At(at).Number(height).Enter().Number(rotation).Enter().Answer(text);
}

void ScriptPen::Insert(std::string_view block, Point at, std::string_view rotation) {
  w_.Insert(block, at, rotation);
}

}  // namespace virdal
