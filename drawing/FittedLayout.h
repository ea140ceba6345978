#pragma once
// The fitted layout: the four views of the classic drawing, with the same
// dimensions, symbols and captions, each at a standard scale (GOST 2.302) and
// placed on the A1 sheet for the drill at hand — the main view at the largest
// scale at which the whole sheet can be laid out, view B at the largest that
// fits up to twice the main view's, each section up to four times it.
//
// Placing needs to know how the CAD program draws a text, a block or a
// dimension; the layout asks a SheetMeasure, which the program gives from its
// drawing engine, so that the layout and the sheet check measure alike.

#include "Stages.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace virdal {

namespace layout {

struct Quad {
  std::array<Point, 4> p{};
};
struct Segment {
  Point a, b;
};

// What one text, block or dimension puts on the sheet.
struct Footprint {
  std::vector<Segment> lines;  // its lines (arcs as chords), filled areas' edges
  std::vector<Quad> texts;     // the ink boxes of its texts
};

class SheetMeasure {
 public:
  virtual ~SheetMeasure() = default;
  // A single-line text: start point, height, rotation (degrees).
  virtual Footprint Text(Point at, double height, double rotation, const std::string& text) const = 0;
  // A block inserted at its default scales.
  virtual Footprint Block(const std::string& name, Point at, double rotation) const = 0;
  // A linear dimension, horizontal (angle 0) or vertical (90), between two
  // extension line origins, its line through `location`, its text override.
  virtual Footprint Linear(Point p1, Point p2, double angle, Point location, const std::string& text) const = 0;
  virtual Footprint Aligned(Point p1, Point p2, Point location, const std::string& text) const = 0;
  // The radius of an arc (centre, radius, start and end angle, counter-clockwise).
  virtual Footprint Radius(Point centre, double radius, double startAngle, double endAngle, Point location,
                           const std::string& text) const = 0;
  // The angle between the lines a1–a2 and b1–b2 whose arc passes through `location`.
  virtual Footprint Angular(Point a1, Point a2, Point b1, Point b2, Point location,
                            const std::string& text) const = 0;
  // A spline through fit points with the tangents toward the two points, as
  // the spline command draws it.
  virtual Footprint Spline(const std::vector<Point>& fit, Point startTangent, Point endTangent) const = 0;
};

}  // namespace layout

// Standard scales (GOST 2.302), as factors: 100 for 100:1, 0.5 for 1:2.
const std::vector<double>& StandardScales();
// "2,5:1", "1:4", "1:1" with the given decimal separator.
std::string ScaleText(double factor, char decimalSeparator = ',');

struct FittedScales {
  double main = 0, viewB = 0, sectionAA = 0, sectionBB = 0;
};

// The fitted plan of the drill. When even the smallest standard scale does
// not let the sheet be laid out, the views at that scale one under another,
// for the sheet check to say what breaks; nullopt only when `scaleCap`, which
// limits the main view's scale (the caller steps it down when a plan is
// refused), is below the smallest scale.
std::optional<SheetPlan> FittedPlan(const Sizes& s, char decimalSeparator, const layout::SheetMeasure& measure,
                                    FittedScales* scales = nullptr, double scaleCap = 1e9);

}  // namespace virdal
