/*
 * Builds boxes and chords out of points and decides whether strokes, texts and boxes would
 * collide. Boxes take in points one by one, so the same folding serves a quad, a footprint or
 * nothing at all. ArcOf gives a centre and angles in degrees, and AddArc cuts these into chords,
 * which lets the tests handle straight segments alone. Hits and Closer ask Near first and do the
 * exact arithmetic just for what it lets through.
 */
#pragma once
// The plane geometry of the layout: vectors, boxes, segments and the tests
// the collision model makes with them, in sheet units (mm).

#include "SheetMeasure.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace virdal::layout {

inline constexpr double kPi = 3.14159265358979323846;

inline Point Add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point Sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point Mul(Point a, double k) { return {a.x * k, a.y * k}; }
// Reflects in the line y = 0, which is the part's axis only while the frame's Y0 is 0, as
// LayOutMainView sets it.
inline Point Mirror(Point p) { return {p.x, -p.y}; }
inline double Len(Point v) { return std::hypot(v.x, v.y); }
inline Point Dir(double degrees) { return {std::cos(degrees * kPi / 180), std::sin(degrees * kPi / 180)}; }
inline double Angle(Point v) { return std::atan2(v.y, v.x) * 180 / kPi; }
inline double CrossZ(Point a, Point b) { return a.x * b.y - a.y * b.x; }

struct Box {
  // Inverted limits mark the empty box; the first point added becomes both corners, giving a box
  // of zero size that no longer counts as empty.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  bool empty() const { return x0 > x1 || y0 > y1; }
  void add(Point p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  void add(const Box& b) {
    // The corners of an empty box are finite numbers, so the point overload would accept them and
    // stretch this box to 1e300 each way.
    if (b.empty()) return;
    add(Point{b.x0, b.y0});
    add(Point{b.x1, b.y1});
  }
  Box grown(double d) const { return empty() ? *this : Box{x0 - d, y0 - d, x1 + d, y1 + d}; }
  bool meets(const Box& o) const {
    return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
  }
  bool inside(const Box& o) const { return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1; }
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  Box shifted(Point d) const { return empty() ? *this : Box{x0 + d.x, y0 + d.y, x1 + d.x, y1 + d.y}; }
};

inline Box BoxOf(const Quad& q) {
  Box b;
  for (const Point& p : q.p) b.add(p);
  return b;
}

inline Box BoxOf(const Footprint& f) {
  Box b;
  for (const Segment& s : f.lines) b.add(s.a), b.add(s.b);
  for (const Quad& q : f.texts) b.add(BoxOf(q));
  return b;
}

// Whether the segment's own box comes nearer than `gap` to the box (a
// quick test before the exact ones).
inline bool Near(const Segment& s, const Box& b, double gap = 0) {
  return std::min(s.a.x, s.b.x) < b.x1 + gap && b.x0 - gap < std::max(s.a.x, s.b.x) &&
         std::min(s.a.y, s.b.y) < b.y1 + gap && b.y0 - gap < std::max(s.a.y, s.b.y);
}

// Does the segment pass through the box's interior?
inline bool Hits(const Segment& s, const Box& b) {
  if (b.empty() || !Near(s, b)) return false;
  double t0 = 0, t1 = 1;
  const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {s.a.x - b.x0, b.x1 - s.a.x, s.a.y - b.y0, b.y1 - s.a.y};
  // Clips the segment's parameter range against the four edges: a negative p enters, a positive p
  // leaves. From (0, 0) to (10, 0), with a box of x 2 to 4 and y -1 to 1, t0 becomes 0.2 and t1
  // 0.4, a hit.
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] <= 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 >= t1) return false;
  }
  return true;
}

inline bool Cross(const Segment& s, const Segment& u) {
  const Point r = Sub(s.b, s.a), v = Sub(u.b, u.a);
  const double den = CrossZ(r, v);
  // A relative test for parallels: it rejects a sine of the angle under about 1e-12 whatever the
  // lengths, and the 1e-300 catches segments of zero length.
  if (den * den <= 1e-24 * ((r.x * r.x + r.y * r.y) * (v.x * v.x + v.y * v.y)) + 1e-300) return false;
  const double t = CrossZ(Sub(u.a, s.a), v) / den, w = CrossZ(Sub(u.a, s.a), r) / den;
  // The ends are left out, so segments that join at a corner do not count as crossing.
  return t > 1e-6 && t < 1 - 1e-6 && w > 1e-6 && w < 1 - 1e-6;
}

inline double SquaredToSegment(Point p, const Segment& s) {
  const Point d = Sub(s.b, s.a);
  const double l2 = d.x * d.x + d.y * d.y;
  const double t = l2 > 0 ? std::clamp(((p.x - s.a.x) * d.x + (p.y - s.a.y) * d.y) / l2, 0.0, 1.0) : 0.0;
  const Point e = Sub(p, Add(s.a, Mul(d, t)));
  return e.x * e.x + e.y * e.y;
}

// Whether two segments come nearer to each other than `gap` (or cross).
inline bool Closer(const Segment& s, const Segment& u, double gap) {
  Box b;
  b.add(u.a);
  b.add(u.b);
  if (!Near(s, b, gap)) return false;
  if (Cross(s, u)) return true;
  const double g2 = gap * gap;
  // Without a crossing, the shortest distance between two segments is reached at one of their four
  // ends, so these tests are enough.
  return SquaredToSegment(s.a, u) < g2 || SquaredToSegment(s.b, u) < g2 || SquaredToSegment(u.a, s) < g2 ||
         SquaredToSegment(u.b, s) < g2;
}

inline bool InPolygon(Point p, const std::vector<Point>& poly) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Point a = poly[i], b = poly[j];
    // Comparing with > on both ends counts a vertex shared by two edges once and skips level
    // edges, so the divisor is never zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// The circle through three points, and the arc from `a` through `b` to `c`
// as counter-clockwise start and end angles.
inline bool ArcOf(Point a, Point b, Point c, Point& centre, double& radius, double& start, double& end) {
  const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
  if (std::abs(d) < 1e-12) return false;
  const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
  centre = {(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
            (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
  radius = Len(Sub(a, centre));
  // A clockwise arc swaps its ends to run counter-clockwise: (1, 0), (0, 1), (-1, 0) gives 0 to
  // 180 in either order.
  const bool ccw = CrossZ(Sub(b, a), Sub(c, b)) > 0;
  start = Angle(Sub(ccw ? a : c, centre));
  end = Angle(Sub(ccw ? c : a, centre));
  return true;
}

inline void AddArc(std::vector<Segment>& out, Point c, double r, double start, double end) {
  // The 720 keeps fmod's argument positive for angles from Angle: 170 to -170 gives 380, a span of
  // 20 and four chords. Equal angles mean the full circle.
  double span = std::fmod(end - start + 720, 360);
  if (span <= 0) span = 360;
  const int n = std::clamp(static_cast<int>(std::ceil(span / 5)), 2, 72);
  Point prev = Add(c, Mul(Dir(start), r));
  for (int i = 1; i <= n; ++i) {
    const Point p = Add(c, Mul(Dir(start + span * i / n), r));
    out.push_back({prev, p});
    prev = p;
  }
}

inline void AddPolyline(std::vector<Segment>& out, std::initializer_list<Point> pts) {
  const Point* prev = nullptr;
  for (const Point& p : pts) {
    if (prev) out.push_back({*prev, p});
    prev = &p;
  }
}

}  // namespace virdal::layout
