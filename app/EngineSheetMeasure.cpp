#include "app/EngineSheetMeasure.h"

#include "cad/SheetCheck.h"
#include "drawing/SheetContract.h"

#include <cmath>

namespace virdal {

namespace {
cad::Point C(Point p) { return {p.x, p.y}; }
Point V(cad::Point p) { return {p.x, p.y}; }
}  // namespace

SheetMeasureOfEngine::SheetMeasureOfEngine(const cad::Drawing& templ) : d_(templ) {}

layout::Footprint SheetMeasureOfEngine::Of(cad::Shape shape) const {
  cad::Entity e;
  e.layer = "Razmery";
  e.shape = std::move(shape);
  const cad::Primitives p = cad::EntityPrimitives(d_, e);
  layout::Footprint f;
  f.lines.reserve(p.segments.size() + 4 * p.areas.size());
  for (const cad::Segment& s : p.segments) f.lines.push_back({V(s.a), V(s.b)});
  for (const cad::Quad& q : p.areas)
    for (int i = 0; i < 4; ++i) f.lines.push_back({V(q.p[i]), V(q.p[(i + 1) % 4])});
  for (const cad::Quad& q : p.texts) f.texts.push_back({{V(q.p[0]), V(q.p[1]), V(q.p[2]), V(q.p[3])}});
  return f;
}

layout::Footprint SheetMeasureOfEngine::Text(Point at, double height, double rotation,
                                             const std::string& text) const {
  cad::Text t;
  t.insert = t.align = C(at);
  t.height = height;
  t.rotation = rotation;
  t.text = text;
  return Of(t);
}

layout::Footprint SheetMeasureOfEngine::Block(const std::string& name, Point at, double rotation) const {
  cad::Insert i;
  i.block = name;
  i.insert = C(at);
  i.rotation = cad::NormalAngle(rotation);
  return Of(i);
}

layout::Footprint SheetMeasureOfEngine::Linear(Point p1, Point p2, double angle, Point location,
                                               const std::string& text) const {
  cad::Dimension d;
  d.kind = cad::DimKind::Linear;
  d.style = std::string(sheet::kDimStyle);
  d.p1 = C(p1);
  d.p2 = C(p2);
  d.angle = angle;
  d.location = C(location);
  d.text = text;
  return Of(d);
}

layout::Footprint SheetMeasureOfEngine::Aligned(Point p1, Point p2, Point location, const std::string& text) const {
  cad::Dimension d;
  d.kind = cad::DimKind::Aligned;
  d.style = std::string(sheet::kDimStyle);
  d.p1 = C(p1);
  d.p2 = C(p2);
  d.angle = cad::AngleOf(d.p2 - d.p1);
  d.location = C(location);
  d.text = text;
  return Of(d);
}

layout::Footprint SheetMeasureOfEngine::Radius(Point centre, double radius, double startAngle, double endAngle,
                                               Point location, const std::string& text) const {
  cad::Dimension d;
  d.kind = cad::DimKind::Radius;
  d.style = std::string(sheet::kDimStyle);
  d.p1 = C(centre);
  d.location = C(location);
  d.text = text;
  // The arrow points where the line from the centre to the location crosses
  // the arc; beyond the arc's ends, at the nearer end (as the engine does).
  const cad::Arc arc{C(centre), radius, startAngle, endAngle};
  double at = cad::Distance(d.p1, d.location) > 0 ? cad::AngleOf(d.location - d.p1) : 0;
  const double span = cad::ArcSpan(arc);
  if (cad::NormalAngle(at - startAngle) > span) {
    const double toStart = std::min(cad::NormalAngle(at - startAngle), cad::NormalAngle(startAngle - at));
    const double toEnd = std::min(cad::NormalAngle(at - endAngle), cad::NormalAngle(endAngle - at));
    at = toStart <= toEnd ? startAngle : endAngle;
  }
  d.p2 = d.p1 + cad::Direction(at) * radius;
  d.measurement = radius;
  return Of(d);
}

layout::Footprint SheetMeasureOfEngine::Angular(Point a1, Point a2, Point b1, Point b2, Point location,
                                                const std::string& text) const {
  cad::Dimension d;
  d.kind = cad::DimKind::Angular;
  d.style = std::string(sheet::kDimStyle);
  d.p1 = C(a1);
  d.p2 = C(a2);
  d.p3 = C(b1);
  d.p4 = C(b2);
  d.location = C(location);
  d.text = text;
  return Of(d);
}

layout::Footprint SheetMeasureOfEngine::Spline(const std::vector<Point>& fit, Point startTangent,
                                               Point endTangent) const {
  if (fit.empty()) return {};
  std::vector<cad::Point> points;
  for (const Point& p : fit) points.push_back(C(p));
  // The tangent answers are points: the directions run from the first fit
  // point toward the start tangent point and from the last toward the end one.
  return Of(cad::SplineFromFitPoints(points, C(startTangent) - points.front(), C(endTangent) - points.back()));
}

}  // namespace virdal
