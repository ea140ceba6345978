#pragma once
// How the drawing engine draws a text, a block or a dimension on the
// template's sheet, for the fitted layout: the same geometry and text
// metrics the sheet check measures with.

#include "drawing/FittedLayout.h"
#include "cad/Model.h"

namespace virdal {

class SheetMeasureOfEngine : public layout::SheetMeasure {
 public:
  // `templ` gives the blocks, the text style and the dimension style Den_stil.
  explicit SheetMeasureOfEngine(const cad::Drawing& templ);

  layout::Footprint Text(Point at, double height, double rotation, const std::string& text) const override;
  layout::Footprint Block(const std::string& name, Point at, double rotation) const override;
  layout::Footprint Linear(Point p1, Point p2, double angle, Point location, const std::string& text) const override;
  layout::Footprint Aligned(Point p1, Point p2, Point location, const std::string& text) const override;
  layout::Footprint Radius(Point centre, double radius, double startAngle, double endAngle, Point location,
                           const std::string& text) const override;
  layout::Footprint Angular(Point a1, Point a2, Point b1, Point b2, Point location,
                            const std::string& text) const override;
  layout::Footprint Spline(const std::vector<Point>& fit, Point startTangent, Point endTangent) const override;

 private:
  layout::Footprint Of(cad::Shape shape) const;
  const cad::Drawing& d_;
};

}  // namespace virdal
