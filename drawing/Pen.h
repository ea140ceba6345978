#pragma once
// What a view is drawn with. Every view and every item on it (a dimension, a
// symbol, a caption) is drawn once, against this interface; two pens take
// the strokes: ScriptPen writes them as the CAD program's commands,
// FootprintPen collects what they put on the sheet for the layout's
// collision tests. So the lines the layout keeps texts off are the lines
// the script draws.

#include "ScriptWriter.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace virdal {

// The direction of a linear dimension. The script names it only where asked
// (`say`); elsewhere the CAD program takes it from where the dimension line
// is picked, and the layout, which picks that place, knows which it is.
enum class DimDirection { Horizontal, Vertical };

class Pen {
 public:
  virtual ~Pen() = default;

  // The current layer and dimension style.
  virtual void Layer(std::string_view layer) = 0;
  virtual void DimStyle(std::string_view style) = 0;

  // Lines through the points, one command; `close` joins the last to the first.
  virtual void Line(std::span<const Point> points, bool close = false) = 0;
  void Line(std::initializer_list<Point> points, bool close = false) {
    Line(std::span<const Point>(points.begin(), points.size()), close);
  }
  // One polyline entity through the points (closed: the last joined to the first).
  virtual void Polyline(std::span<const Point> points, bool closed) = 0;
  // The arc from `a` through `b` to `c`.
  virtual void Arc(Point a, Point b, Point c) = 0;
  // The circle about `centre` through `through`.
  virtual void Circle(Point centre, Point through) = 0;
  // A spline through fit points with the tangents toward the two points.
  virtual void Spline(std::span<const Point> fit, Point startTangent, Point endTangent) = 0;
  void Spline(std::initializer_list<Point> fit, Point startTangent, Point endTangent) {
    Spline(std::span<const Point>(fit.begin(), fit.size()), startTangent, endTangent);
  }
  // The entities the window from `from` to `to` selects (left to right: those
  // wholly inside; right to left: also those crossing it), mirrored about the
  // line axisA–axisB, the originals kept.
  virtual void Mirror(Point from, Point to, Point axisA, Point axisB) = 0;
  // Names the newest entity, for a dimension to pick it.
  virtual void Name(std::string_view handle) = 0;
  // Erases what a window from `from` to `to` (left to right) selects.
  virtual void EraseWindow(Point from, Point to) = 0;
  // Hatches the last closed polyline drawn: pattern, scale and angle (degrees).
  virtual void Hatch(std::string_view pattern, double scale, double angle) = 0;

  // Dimensions; `text` replaces the measured value.
  virtual void Linear(Point p1, Point p2, DimDirection direction, bool say, std::string_view text,
                      Point location) = 0;
  // An aligned dimension; `strayVertical`: the classic script answers "_v"
  // to it before the text option, sent as it stands.
  virtual void Aligned(Point p1, Point p2, bool strayVertical, std::string_view text, Point location) = 0;
  // The radius of the named arc, picked at `pick`.
  virtual void Radius(std::string_view arc, Point pick, std::string_view text, Point location) = 0;
  // The angle between two named lines, each picked at a point on it, its
  // arc through `location`.
  virtual void Angular(std::string_view line1, Point pick1, std::string_view line2, Point pick2,
                       std::string_view text, Point location) = 0;

  // A single-line text: start point, height and rotation (degrees).
  virtual void Text(Point at, double height, double rotation, std::string_view text) = 0;
  // A block at its default scales; `rotation` as the script answers it ("":
  // the default).
  virtual void Insert(std::string_view block, Point at, std::string_view rotation) = 0;
};

// Writes the strokes as the drawing script's commands.
class ScriptPen final : public Pen {
 public:
  explicit ScriptPen(ScriptWriter& w) : w_(w) {}
  ScriptWriter& writer() { return w_; }
  char separator() const { return w_.separator(); }

  void Layer(std::string_view layer) override;
  void DimStyle(std::string_view style) override;
  void Line(std::span<const Point> points, bool close = false) override;
  using Pen::Line;
  void Polyline(std::span<const Point> points, bool closed) override;
  void Arc(Point a, Point b, Point c) override;
  void Circle(Point centre, Point through) override;
  void Spline(std::span<const Point> fit, Point startTangent, Point endTangent) override;
  using Pen::Spline;
  void Mirror(Point from, Point to, Point axisA, Point axisB) override;
  void Name(std::string_view handle) override;
  void EraseWindow(Point from, Point to) override;
  void Hatch(std::string_view pattern, double scale, double angle) override;
  void Linear(Point p1, Point p2, DimDirection direction, bool say, std::string_view text,
              Point location) override;
  void Aligned(Point p1, Point p2, bool strayVertical, std::string_view text, Point location) override;
  void Radius(std::string_view arc, Point pick, std::string_view text, Point location) override;
  void Angular(std::string_view line1, Point pick1, std::string_view line2, Point pick2, std::string_view text,
               Point location) override;
  void Text(Point at, double height, double rotation, std::string_view text) override;
  void Insert(std::string_view block, Point at, std::string_view rotation) override;

 private:
  ScriptWriter& w_;
};

}  // namespace virdal
