#pragma once
// What one text, block, dimension or spline puts on the sheet, as the CAD
// program draws it: the layout asks a SheetMeasure, which the program gives
// from its drawing engine, so that the layout and the sheet check measure alike.

#include "ScriptWriter.h"

#include <array>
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

}  // namespace virdal
