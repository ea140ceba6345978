/*
 * Turns drawing commands into flat lists of line segments and texts, held in one running
 * footprint. Lines, polylines, arcs and circles are worked out here, while splines, dimensions,
 * texts and blocks are asked of the measure. Beside the lists runs a record of entities, each a
 * half-open range of indices into the lines, which mirroring selects by. A name is attached to the
 * entity drawn last, so it must be given before the next one, and radius and angular dimensions
 * later look their arc or lines up by it.
 */
#include "FootprintPen.h"

#include "LayoutGeometry.h"

#include <cstdlib>
#include <utility>

namespace virdal::layout {

std::vector<Segment> FootprintPen::lastEntity() const {
  if (entities_.empty()) return {};
  const Entity& e = entities_.back();
  return {all_.lines.begin() + static_cast<std::ptrdiff_t>(e.first),
          all_.lines.begin() + static_cast<std::ptrdiff_t>(e.end)};
}

// An unknown name and a named entity without arc data, such as a circle, both give nullopt.
std::optional<ArcShape> FootprintPen::namedArc(const std::string& name) const {
  const auto it = named_.find(name);
  return it == named_.end() ? std::nullopt : it->second.arc;
}

// The mark's counts must not exceed the present ones, or the ranges would start past the end.
Footprint FootprintPen::since(const Mark& m) const {
  Footprint f;
  f.lines.assign(all_.lines.begin() + static_cast<std::ptrdiff_t>(m.lines), all_.lines.end());
  f.texts.assign(all_.texts.begin() + static_cast<std::ptrdiff_t>(m.texts), all_.texts.end());
  return f;
}

// Drops what was drawn after the mark. The names are left as they are; their arc and line data are
// held by value, not read from the lists.
void FootprintPen::rewind(const Mark& m) {
  all_.lines.resize(m.lines);
  all_.texts.resize(m.texts);
  entities_.resize(m.entities);
}

// One entity of what the measure says it draws.
void FootprintPen::add(const Footprint& f) {
  const std::size_t first = all_.lines.size();
  all_.lines.insert(all_.lines.end(), f.lines.begin(), f.lines.end());
  all_.texts.insert(all_.texts.end(), f.texts.begin(), f.texts.end());
  // A text alone still becomes an entity, with an empty line range.
  addSegments(first);
}

void FootprintPen::addSegments(std::size_t first) {
  Entity e;
  e.first = first;
  e.end = all_.lines.size();
  entities_.push_back(e);
}

// The CAD program's line command makes one entity of each segment.
void FootprintPen::Line(std::span<const Point> points, bool close) {
  for (std::size_t i = 1; i < points.size(); ++i) {
    const std::size_t first = all_.lines.size();
    all_.lines.push_back({points[i - 1], points[i]});
    addSegments(first);
    entities_.back().isLine = true;
    entities_.back().line = all_.lines.back();
  }
  // A closed triangle gives three entities, and a name given next goes to the closing side. Two
  // points are not closed, as that would only retrace the line.
  if (close && points.size() > 2) Line({points.back(), points.front()});
}

// The whole run is one entity, so mirroring takes all of it or none, and an angular dimension
// cannot use it as a line.
void FootprintPen::Polyline(std::span<const Point> points, bool closed) {
  const std::size_t first = all_.lines.size();
  for (std::size_t i = 1; i < points.size(); ++i) all_.lines.push_back({points[i - 1], points[i]});
  if (closed && points.size() > 2) all_.lines.push_back({points.back(), points.front()});
  addSegments(first);
}

void FootprintPen::Arc(Point a, Point b, Point c) {
  const std::size_t first = all_.lines.size();
  ArcShape arc;
  const bool made = ArcOf(a, b, c, arc.centre, arc.radius, arc.start, arc.end);
  if (made) AddArc(all_.lines, arc.centre, arc.radius, arc.start, arc.end);
  // Added even when no arc passes through the points, so that a following name does not fall on
  // the entity before.
  addSegments(first);
  if (made) entities_.back().arc = arc;
}

void FootprintPen::Circle(Point centre, Point through) {
  const std::size_t first = all_.lines.size();
  AddArc(all_.lines, centre, Len(Sub(through, centre)), 0, 360);
  addSegments(first);
}

void FootprintPen::Spline(std::span<const Point> fit, Point startTangent, Point endTangent) {
  Footprint f = m_.Spline(std::vector<Point>(fit.begin(), fit.end()), startTangent, endTangent);
  add(f);
  lastSpline_ = std::move(f.lines);
}

void FootprintPen::Mirror(Point from, Point to, Point axisA, Point axisB) {
  // Corners given right to left also choose entities that only touch the window; otherwise the
  // entity must lie wholly inside. The test is on the entity's bounding box, not its lines.
  const bool crossing = to.x < from.x;
  Box window;
  window.add(from);
  window.add(to);
  const Point d = Sub(axisB, axisA);
  const double l2 = d.x * d.x + d.y * d.y;
  auto mirrored = [&](Point p) {
    // About a horizontal or vertical line exactly, as the views' axes are.
    if (d.y == 0 && d.x != 0) return Point{p.x, 2 * axisA.y - p.y};
    if (d.x == 0 && d.y != 0) return Point{2 * axisA.x - p.x, p.y};
    if (l2 == 0) return p;
    // The foot of the perpendicular on the axis: for the axis (0,0)–(1,1) and the point (2,0), t =
    // 2/2 = 1, the foot is (1,1) and the image (0,2).
    const double t = ((p.x - axisA.x) * d.x + (p.y - axisA.y) * d.y) / l2;
    const Point foot = Add(axisA, Mul(d, t));
    return Sub(Mul(foot, 2), p);
  };
  // Counted before the loop, since each copy is appended to the same list and would otherwise be
  // mirrored in turn.
  const std::size_t count = entities_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Entity e = entities_[i];
    Box extent;
    for (std::size_t k = e.first; k < e.end; ++k) extent.add(all_.lines[k].a), extent.add(all_.lines[k].b);
    // Entities without lines, such as texts, are not mirrored.
    if (extent.empty()) continue;
    const bool chosen = crossing ? extent.meets(window) || extent.inside(window) : extent.inside(window);
    if (!chosen) continue;
    const std::size_t first = all_.lines.size();
    for (std::size_t k = e.first; k < e.end; ++k) {
      const Segment s = all_.lines[k];
      all_.lines.push_back({mirrored(s.a), mirrored(s.b)});
    }
    // The copy carries neither the line nor the arc data of its original, so dimensions cannot
    // refer to it by name.
    addSegments(first);
  }
}

void FootprintPen::Name(std::string_view handle) {
  // A name used again moves to the newer entity.
  if (!entities_.empty()) named_.insert_or_assign(std::string(handle), entities_.back());
}

void FootprintPen::Linear(Point p1, Point p2, DimDirection direction, bool, std::string_view text, Point location) {
  add(m_.Linear(p1, p2, direction == DimDirection::Vertical ? 90 : 0, location, std::string(text)));
}

void FootprintPen::Aligned(Point p1, Point p2, bool, std::string_view text, Point location) {
  add(m_.Aligned(p1, p2, location, std::string(text)));
}

void FootprintPen::Radius(std::string_view arc, Point, std::string_view text, Point location) {
  const auto it = named_.find(arc);
  // Nothing is added here, not even an empty entity, so a name given next would go to the entity
  // before.
  if (it == named_.end() || !it->second.arc) return;
  const ArcShape& a = *it->second.arc;
  add(m_.Radius(a.centre, a.radius, a.start, a.end, location, std::string(text)));
}

void FootprintPen::Angular(std::string_view line1, Point, std::string_view line2, Point, std::string_view text,
                           Point location) {
  const auto a = named_.find(line1), b = named_.find(line2);
  if (a == named_.end() || b == named_.end() || !a->second.isLine || !b->second.isLine) return;
  add(m_.Angular(a->second.line.a, a->second.line.b, b->second.line.a, b->second.line.b, location,
                 std::string(text)));
}

void FootprintPen::Text(Point at, double height, double rotation, std::string_view text) {
  add(m_.Text(at, height, rotation, std::string(text)));
}

void FootprintPen::Insert(std::string_view block, Point at, std::string_view rotation) {
  // The rotation is copied to a string because atof needs a terminating null; text that is not a
  // number gives 0.
  add(m_.Block(std::string(block), at, std::atof(std::string(rotation).c_str())));
}

}  // namespace virdal::layout
