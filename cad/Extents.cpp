#include "Extents.h"

#include <algorithm>
#include <array>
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

using Corners = std::array<Point, 4>;

// The corners, in polygon order, of the rectangle x0…x1 × y0…y1 of a frame
// turned by `rotation` about `origin`.
Corners RotatedBox(Point origin, double rotation, double x0, double y0, double x1, double y1) {
  const Point u = Direction(rotation), v = {-u.y, u.x};
  auto at = [&](double x, double y) { return origin + u * x + v * y; };
  return {at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)};
}

// A text's box: 0.7 of the height a character, the height above the baseline.
Corners TextCorners(const Text& t) {
  const double w = Characters(ExpandControlCodes(t.text)) * t.height * 0.7 * t.widthFactor;
  double x0 = 0;
  Point origin = t.insert;
  if (t.hAlign != HAlign::Left || t.vAlign != VAlign::Baseline) {
    origin = t.align;
    x0 = t.hAlign == HAlign::Centre ? -w / 2 : (t.hAlign == HAlign::Right ? -w : 0);
  }
  return RotatedBox(origin, t.rotation, x0, 0, x0 + w, t.height);
}

Corners TextCorners(const MText& m) {
  double w = 0;
  for (const MTextRun& r : ParseMText(m.text, m.height))
    w += (r.stacked ? std::max(Characters(r.upper), Characters(r.lower)) : Characters(r.text)) *
         r.heightFactor * m.height * 0.7;
  const int a = static_cast<int>(m.attachment) - 1;
  const double x0 = (a % 3 == 0) ? 0 : (a % 3 == 1 ? -w / 2 : -w);
  const double y1 = (a / 3 == 0) ? 0 : (a / 3 == 1 ? m.height / 2 : m.height);
  return RotatedBox(m.insert, m.rotation, x0, y1 - m.height, x0 + w, y1);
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
  void operator()(const Polyline& p) {
    for (const Point& v : p.vertices) box.add(v);
  }
  void operator()(const Hatch& h) {
    for (const auto& loop : h.loops)
      for (const Point& v : loop) box.add(v);
  }
  void operator()(const Text& t) {
    for (Point p : TextCorners(t)) box.add(p);
  }
  void operator()(const MText& m) {
    for (Point p : TextCorners(m)) box.add(p);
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

// --- crossing selection -------------------------------------------------------

namespace {

bool Inside(const Box& w, Point p) { return p.x >= w.min.x && p.x <= w.max.x && p.y >= w.min.y && p.y <= w.max.y; }

// Whether the segment a–b has a point in the window (Liang–Barsky clipping).
bool SegmentCrosses(Point a, Point b, const Box& w) {
  if (Inside(w, a) || Inside(w, b)) return true;
  const double dx = b.x - a.x, dy = b.y - a.y;
  double t0 = 0, t1 = 1;
  auto clip = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double r = q / p;
    if (p < 0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
    return true;
  };
  return clip(-dx, a.x - w.min.x) && clip(dx, w.max.x - a.x) && clip(-dy, a.y - w.min.y) && clip(dy, w.max.y - a.y);
}

bool InsidePolygon(const std::vector<Point>& poly, Point p) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Point a = poly[i], b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// A filled polygon: its outline crosses the window, or the window lies inside it.
bool AreaCrosses(const std::vector<Point>& poly, const Box& w) {
  if (poly.empty()) return false;
  for (size_t i = 0; i < poly.size(); ++i)
    if (SegmentCrosses(poly[i], poly[(i + 1) % poly.size()], w)) return true;
  return InsidePolygon(poly, (w.min + w.max) * 0.5);
}

bool PolylineCrosses(const std::vector<Point>& points, const Box& w) {
  if (points.size() == 1) return Inside(w, points[0]);
  for (size_t i = 0; i + 1 < points.size(); ++i)
    if (SegmentCrosses(points[i], points[i + 1], w)) return true;
  return false;
}

// An arc (a circle when span is 360) crosses the window when one of its ends
// lies inside, or it meets one of the window's edges.
bool ArcCrosses(Point c, double r, double start, double span, const Box& w) {
  if (!(r > 0) || !std::isfinite(r)) return Inside(w, c);
  if (span < 360 && (Inside(w, c + Direction(start) * r) || Inside(w, c + Direction(start + span) * r))) return true;
  const Point corners[] = {w.min, {w.max.x, w.min.y}, w.max, {w.min.x, w.max.y}};
  if (span >= 360) {
    // The circle meets the window unless it lies wholly beside it or wholly around it.
    const double nx = std::clamp(c.x, w.min.x, w.max.x), ny = std::clamp(c.y, w.min.y, w.max.y);
    double far = 0;
    for (Point p : corners) far = std::max(far, Distance(c, p));
    return Distance(c, {nx, ny}) <= r && r <= far;
  }
  for (int k = 0; k < 4; ++k) {
    const Point a = corners[k], b = corners[(k + 1) % 4];
    const Point d = b - a, f = a - c;
    const double A = d.x * d.x + d.y * d.y, B = 2 * (f.x * d.x + f.y * d.y), C = f.x * f.x + f.y * f.y - r * r;
    const double disc = B * B - 4 * A * C;
    if (A == 0 || disc < 0) continue;
    for (double sign : {-1.0, 1.0}) {
      const double t = (-B + sign * std::sqrt(disc)) / (2 * A);
      if (t < 0 || t > 1) continue;
      const Point p = a + d * t;
      if (NormalAngle(AngleOf(p - c) - start) <= span) return true;
    }
  }
  return false;
}

Transform Compose(const Transform& o, const Transform& i) {
  return {o.a * i.a + o.b * i.d, o.a * i.b + o.b * i.e, o.a * i.c + o.b * i.f + o.c,
          o.d * i.a + o.e * i.d, o.d * i.b + o.e * i.e, o.d * i.c + o.e * i.f + o.f};
}

// The scale of a map that keeps circles circles (turns, mirrors, uniform
// scales); 0 for any other.
double SimilarityScale(const Transform& t) {
  const double s1 = std::hypot(t.a, t.d), s2 = std::hypot(t.b, t.e);
  const double tol = 1e-9 * std::max(s1, s2);
  if (std::abs(s1 - s2) > tol || std::abs(t.a * t.b + t.d * t.e) > tol * std::max(s1, s2)) return 0;
  return s1;
}

struct CrossTest {
  const Drawing& d;
  const Box& w;
  Transform t;
  int depth;

  bool arc(Point c, double r, double start, double span) {
    if (const double k = SimilarityScale(t); k > 0) {
      if (span >= 360) return ArcCrosses(t.apply(c), r * k, 0, 360, w);
      const Point tc = t.apply(c);
      const Point ps = t.apply(c + Direction(start) * r), pe = t.apply(c + Direction(start + span) * r);
      const bool mirrored = t.a * t.e - t.b * t.d < 0;
      const double s = AngleOf((mirrored ? pe : ps) - tc);
      return ArcCrosses(tc, r * k, s, span, w);
    }
    // Under a map that makes it an ellipse: the arc as a fine polyline.
    const int n = std::max(4, static_cast<int>(std::ceil(span / 5)));
    std::vector<Point> points;
    for (int i = 0; i <= n; ++i) points.push_back(t.apply(c + Direction(start + span * i / n) * r));
    return PolylineCrosses(points, w);
  }
  std::vector<Point> mapped(const std::vector<Point>& points) const {
    std::vector<Point> out;
    out.reserve(points.size());
    for (Point p : points) out.push_back(t.apply(p));
    return out;
  }

  bool operator()(const Line& l) { return SegmentCrosses(t.apply(l.a), t.apply(l.b), w); }
  bool operator()(const Arc& a) { return arc(a.centre, a.radius, a.startAngle, ArcSpan(a)); }
  bool operator()(const Circle& c) { return arc(c.centre, c.radius, 0, 360); }
  bool operator()(const Solid& s) { return AreaCrosses(mapped(s.corners), w); }
  bool operator()(const Spline& s) { return PolylineCrosses(mapped(SplinePolyline(s, 16)), w); }
  bool operator()(const Polyline& p) {
    std::vector<Point> points = mapped(p.vertices);
    if (p.closed && !points.empty()) points.push_back(points.front());
    return PolylineCrosses(points, w);
  }
  // A hatch by its loops and its lines.
  bool operator()(const Hatch& h) {
    for (const auto& loop : h.loops) {
      std::vector<Point> points = mapped(loop);
      if (!points.empty()) points.push_back(points.front());
      if (PolylineCrosses(points, w)) return true;
    }
    for (const Line& l : HatchSegments(h))
      if ((*this)(l)) return true;
    return false;
  }
  bool operator()(const Text& x) {
    const Corners c = TextCorners(x);
    return AreaCrosses(mapped({c.begin(), c.end()}), w);
  }
  bool operator()(const MText& x) {
    const Corners c = TextCorners(x);
    return AreaCrosses(mapped({c.begin(), c.end()}), w);
  }
  bool operator()(const Insert& ins) {
    if (depth > 8) return false;
    const Block* b = d.findBlock(ins.block);
    if (!b) return false;
    CrossTest inner{d, w, Compose(t, InsertTransform(ins, *b)), depth + 1};
    for (const Entity& e : b->entities)
      if (std::visit(inner, e.shape)) return true;
    return false;
  }
  bool operator()(const Dimension& dim) {
    CrossTest inner{d, w, t, depth + 1};
    for (const Entity& e : DimensionGeometry(d, dim))
      if (std::visit(inner, e.shape)) return true;
    return false;
  }
};

}  // namespace

bool EntityCrosses(const Drawing& d, const Entity& e, const Box& window) {
  if (window.empty()) return false;
  CrossTest test{d, window, Transform{}, 0};
  return std::visit(test, e.shape);
}

Box DrawingExtents(const Drawing& d) {
  Box b;
  for (const Entity& e : d.entities) b.add(EntityExtents(d, e));
  return b;
}

}  // namespace virdal::cad
