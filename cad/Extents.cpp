#include "Extents.h"

#include <algorithm>
#include <cmath>

namespace virdal::cad {

void Box::add(Point p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  min.x = std::min(min.x, p.x);
  min.y = std::min(min.y, p.y);
  max.x = std::max(max.x, p.x);
  max.y = std::max(max.y, p.y);
}

void Box::add(const Box& b) {
  if (b.empty()) return;
  add(b.min);
  add(b.max);
}

bool Box::contains(const Box& in) const {
  if (empty() || in.empty()) return false;
  return in.min.x >= min.x && in.max.x <= max.x && in.min.y >= min.y && in.max.y <= max.y;
}

bool Box::overlaps(const Box& o) const {
  if (empty() || o.empty()) return false;
  return o.min.x <= max.x && o.max.x >= min.x && o.min.y <= max.y && o.max.y >= min.y;
}

namespace {

size_t Characters(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

void AddRotatedBox(Box& box, Point origin, double rotation, double x0, double y0, double x1, double y1) {
  const Point u = Direction(rotation), v = {-u.y, u.x};
  for (double x : {x0, x1})
    for (double y : {y0, y1}) box.add(origin + u * x + v * y);
}

void AddArc(Box& box, const Arc& a) {
  box.add(ArcStart(a));
  box.add(ArcEnd(a));
  const double span = ArcSpan(a);
  for (int q = 0; q < 4; ++q) {
    const double ang = q * 90.0;
    if (NormalAngle(ang - a.startAngle) <= span) box.add(a.centre + Direction(ang) * a.radius);
  }
}

Box Extents(const Drawing& d, const Entity& e, int depth);

struct Visitor {
  const Drawing& d;
  int depth;
  Box box;
  void operator()(const Line& l) {
    box.add(l.a);
    box.add(l.b);
  }
  void operator()(const Arc& a) { AddArc(box, a); }
  void operator()(const Circle& c) {
    box.add(c.centre - Point{c.radius, c.radius});
    box.add(c.centre + Point{c.radius, c.radius});
  }
  void operator()(const Solid& s) {
    for (const Point& p : s.corners) box.add(p);
  }
  void operator()(const Spline& s) {
    for (const Point& p : SplinePolyline(s, 8)) box.add(p);
  }
  void operator()(const Text& t) {
    const double w = Characters(ExpandControlCodes(t.text)) * t.height * 0.7 * t.widthFactor;
    double x0 = 0;
    Point origin = t.insert;
    if (t.hAlign != HAlign::Left || t.vAlign != VAlign::Baseline) {
      origin = t.align;
      x0 = t.hAlign == HAlign::Centre ? -w / 2 : (t.hAlign == HAlign::Right ? -w : 0);
    }
    AddRotatedBox(box, origin, t.rotation, x0, 0, x0 + w, t.height);
  }
  void operator()(const MText& m) {
    double w = 0;
    for (const MTextRun& r : ParseMText(m.text, m.height))
      w += (r.stacked ? std::max(Characters(r.upper), Characters(r.lower)) : Characters(r.text)) *
           r.heightFactor * m.height * 0.7;
    const int a = static_cast<int>(m.attachment) - 1;
    const double x0 = (a % 3 == 0) ? 0 : (a % 3 == 1 ? -w / 2 : -w);
    const double y1 = (a / 3 == 0) ? 0 : (a / 3 == 1 ? m.height / 2 : m.height);
    AddRotatedBox(box, m.insert, m.rotation, x0, y1 - m.height, x0 + w, y1);
  }
  void operator()(const Insert& ins) {
    if (depth > 8) return;
    const Block* b = d.findBlock(ins.block);
    if (!b) return;
    const Transform t = InsertTransform(ins, *b);
    for (const Entity& inner : b->entities) {
      const Box ib = Extents(d, inner, depth + 1);
      if (ib.empty()) continue;
      for (Point p : {ib.min, ib.max, Point{ib.min.x, ib.max.y}, Point{ib.max.x, ib.min.y}}) box.add(t.apply(p));
    }
  }
  void operator()(const Dimension& dim) {
    for (const Entity& inner : DimensionGeometry(d, dim)) box.add(Extents(d, inner, depth + 1));
  }
};

Box Extents(const Drawing& d, const Entity& e, int depth) {
  Visitor v{d, depth, {}};
  std::visit(v, e.shape);
  return v.box;
}

}  // namespace

Box EntityExtents(const Drawing& d, const Entity& e) { return Extents(d, e, 0); }

Box DrawingExtents(const Drawing& d) {
  Box b;
  for (const Entity& e : d.entities) b.add(EntityExtents(d, e));
  return b;
}

}  // namespace virdal::cad
