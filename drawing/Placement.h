#pragma once
// The placement solver of the fitted layout. A view is laid out in its own
// frame: its outline first (the scene), then each dimension, symbol and
// caption at the first of its candidate places where its footprint fits —
// texts crossing no line, overlapping no text, outside the part. Candidate
// places come from generators: rows of dimension lines at 10 mm and 8 mm
// apart, spots along a surface, leaders out to a shelf, positions swinging
// about a preferred one.

#include "drawing/FootprintPen.h"
#include "drawing/LayoutGeometry.h"
#include "sizing/NumberText.h"
#include "drawing/Stages.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace virdal::layout {

inline constexpr double kFirstLine = 10;  // dimension line from the outline, mm (GOST 2.307: at least 10)
inline constexpr double kLineStep = 8;    // between parallel dimension lines (at least 7)
inline constexpr double kTextGap = 1.2;   // between texts
inline constexpr double kLineGap = 0.8;   // between a text and a line
inline constexpr double kViewGap = 12;    // between views
inline constexpr double kEdgeGap = 5;     // from the frame and the sheet's zones
inline constexpr double kWindowMargin = 6;  // a mirror's selection window around its half outline
inline constexpr double kMarkGap = 2;     // a section mark or view arrow from any other line
inline constexpr int kTries = 24;         // places tried for one item

inline std::string WholeDegrees(double degrees) {
  const double r = std::round(degrees);
  return NumberText(r == 0 ? 0.0 : r);
}

// What is on a view so far, in the view's own frame.
struct Scene {
  std::vector<Segment> outline;            // no text may cross these
  std::vector<std::vector<Point>> bodies;  // texts stay outside these
  std::vector<Box> texts;                  // texts placed so far
  std::vector<Segment> lines;              // lines of what has been placed
  Box box;                                 // everything

  // Whether `f` can go where it is. `freeLines`: its lines keep clear of
  // every other line too (section marks and arrows stand apart from
  // dimensions, leaders and the outline).
  bool fits(const Footprint& f, bool freeLines = false) const {
    // Only what lies near the item can stop it: picked out once.
    const Box around = BoxOf(f).grown(std::max({kLineGap, kMarkGap, kTextGap}) + 1e-6);
    thread_local std::vector<const Segment*> nearOutline, nearLines;
    thread_local std::vector<const Box*> nearTexts;
    nearOutline.clear(), nearLines.clear(), nearTexts.clear();
    for (const Segment& s : outline)
      if (Near(s, around)) nearOutline.push_back(&s);
    for (const Segment& s : lines)
      if (Near(s, around)) nearLines.push_back(&s);
    for (const Box& t : texts)
      if (t.meets(around)) nearTexts.push_back(&t);

    for (const Quad& q : f.texts) {
      const Box b = BoxOf(q);
      const Box near = b.grown(kLineGap);
      for (const Box* t : nearTexts)
        if (b.grown(kTextGap / 2).meets(t->grown(kTextGap / 2))) return false;
      for (const Segment* s : nearOutline)
        if (Hits(*s, near)) return false;
      for (const Segment* s : nearLines)
        if (Hits(*s, near)) return false;
      const Point centre{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
      for (const auto& body : bodies)
        if (InPolygon(centre, body)) return false;
    }
    for (const Segment& l : f.lines) {
      for (const Box* t : nearTexts)
        if (Hits(l, t->grown(kLineGap))) return false;
      if (!freeLines) continue;
      for (const Segment* s : nearLines)
        if (Closer(l, *s, kMarkGap)) return false;
      for (const Segment* s : nearOutline)
        if (Closer(l, *s, kMarkGap)) return false;
    }
    return true;
  }

  void add(const Footprint& f) {
    for (const Quad& q : f.texts) texts.push_back(BoxOf(q));
    lines.insert(lines.end(), f.lines.begin(), f.lines.end());
    box.add(BoxOf(f));
  }

  // What has been added so far, to take back what is added after it.
  struct Mark {
    std::size_t texts = 0, lines = 0;
    Box box;
  };
  Mark mark() const { return {texts.size(), lines.size(), box}; }
  void rewind(const Mark& m) {
    texts.resize(m.texts);
    lines.resize(m.lines);
    box = m.box;
  }
};

// Rows of parallel dimension lines on one side of a view: two dimensions
// share a row only where their extents along it do not meet.
struct Rows {
  explicit Rows(bool alongX) : horizontal(alongX) {}
  bool horizontal = true;
  std::map<int, std::vector<std::pair<double, double>>> taken;
  bool free(int row, const Box& b) const {
    auto it = taken.find(row);
    if (it == taken.end()) return true;
    const double lo = horizontal ? b.x0 : b.y0, hi = horizontal ? b.x1 : b.y1;
    for (const auto& [a, z] : it->second)
      if (lo < z + 3 && a - 3 < hi) return false;
    return true;
  }
  void take(int row, const Box& b) {
    taken[row].push_back(horizontal ? std::pair{b.x0, b.x1} : std::pair{b.y0, b.y1});
  }
};

// Tries candidates k = 0, 1, … until one fits; takes the first one when none
// does and marks the view unclean.
struct Placer {
  Scene& scene;
  bool clean = true;

  // Make(k, Footprint&) -> bool (false: no candidate k); taken by reference,
  // so that what it remembers of the place made is the caller's.
  template <class Make>
  int place(Make&& make, bool freeLines = false, int tries = kTries) {
    int first = -1;
    for (int k = 0; k < tries; ++k) {
      Footprint f;
      if (!make(k, f)) continue;
      if (first < 0) first = k;
      if (scene.fits(f, freeLines)) {
        scene.add(f);
        return k;
      }
    }
    clean = false;  // no place fits (or there was none to try)
    if (first >= 0) {
      // Back to the first place: the item goes there, and the scene knows it.
      Footprint f;
      make(first, f);
      scene.add(f);
    }
    return -1;
  }

  // Two items that compete for the same room: the first pair of places
  // where both fit, `a`'s places in order and for each of them `b`'s; the
  // makers are called last with the places chosen, so that what they set is
  // theirs. False, with nothing placed, when no pair fits.
  template <class MakeA, class MakeB>
  bool placePair(MakeA&& a, int triesA, MakeB&& b, int triesB) {
    // `b`'s places are made once each, when first needed.
    std::vector<Footprint> fb(triesB);
    std::vector<char> made(triesB, 0);  // 0: not yet, 1: a place, 2: none
    for (int ka = 0; ka < triesA; ++ka) {
      Footprint f;
      if (!a(ka, f) || !scene.fits(f)) continue;
      const Scene::Mark before = scene.mark();
      scene.add(f);
      for (int kb = 0; kb < triesB; ++kb) {
        if (!made[kb]) made[kb] = b(kb, fb[kb]) ? 1 : 2;
        if (made[kb] == 1 && scene.fits(fb[kb])) {
          scene.add(fb[kb]);
          Footprint chosen;
          a(ka, chosen);
          b(kb, chosen);
          return true;
        }
      }
      scene.rewind(before);
    }
    return false;
  }
};

struct Outline {
  std::vector<Segment> segments;
  std::vector<std::vector<Point>> bodies;
  Box box;
};

inline void Begin(Scene& sc, const Outline& o) {
  sc.outline = o.segments;
  sc.bodies = o.bodies;
  sc.box = o.box;
}

inline Box BoxOfSegments(const std::vector<Segment>& segs) {
  Box b;
  for (const Segment& s : segs) b.add(s.a), b.add(s.b);
  return b;
}

// The outline a view's own function has just drawn with the footprint pen,
// and the part inside it (`body`, a closed polygon), as the placer wants it.
inline Outline TracedOutline(const FootprintPen& pen, std::vector<Point> body) {
  Outline o;
  o.segments = pen.drawn().lines;
  o.bodies.push_back(std::move(body));
  o.box = BoxOfSegments(o.segments);
  if (o.box.empty()) o.box.add(Point{0, 0});
  return o;
}

// A linear dimension on one side: its line at the first free row.
struct LinearSide {
  enum Side { Above, Below, Left, Right } side;
  double base;  // the outline's edge on that side
};

// The dimension line's location on a row, at the middle of the two origins:
// the script gives no orientation, so the location must lie beside the
// origins, as AutoCAD picks horizontal or vertical by it.
inline Point LocationOnRow(const LinearSide& ls, int row, Point p1, Point p2) {
  const double off = kFirstLine + kLineStep * row;
  switch (ls.side) {
    case LinearSide::Above: return {(p1.x + p2.x) / 2, ls.base + off};
    case LinearSide::Below: return {(p1.x + p2.x) / 2, ls.base - off};
    case LinearSide::Left: return {ls.base - off, (p1.y + p2.y) / 2};
    case LinearSide::Right: return {ls.base + off, (p1.y + p2.y) / 2};
  }
  return p1;
}

// The places of a linear dimension on one side, row by row. It remembers the
// last place it made, for `take`.
struct LinearPlaces {
  // `draw` gives the dimension's footprint with its line through a location.
  LinearPlaces(std::function<Footprint(Point)> draw, const Rows& rowsOnSide, LinearSide onSide, Point from,
               Point to)
      : drawAt(std::move(draw)), rows(rowsOnSide), side(onSide), p1(from), p2(to) {}
  std::function<Footprint(Point)> drawAt;
  const Rows& rows;
  LinearSide side;
  Point p1, p2;
  Point chosen{};
  Box box;
  int row = 0;

  static constexpr int kCount = kTries;
  bool operator()(int k, Footprint& f) {
    const int r = k;
    const Point loc = LocationOnRow(side, r, p1, p2);
    f = drawAt(loc);
    if (!rows.free(r, BoxOf(f))) return false;
    chosen = loc;
    row = r;
    box = BoxOf(f);
    return true;
  }
  // The row of the place made last is taken.
  Point take(Rows& r) const {
    r.take(row, box);
    return chosen;
  }
};

// A linear dimension on the first row where it fits.
inline Point PlaceLinear(Placer& pl, std::function<Footprint(Point)> draw, Rows& rows, const LinearSide& side, Point p1,
                  Point p2) {
  LinearPlaces places{std::move(draw), rows, side, p1, p2};
  places.chosen = LocationOnRow(side, 0, p1, p2);
  pl.place(places, false, LinearPlaces::kCount);
  return places.take(rows);
}

// A linear dimension and another item on the same side that compete for the
// room there (an angle beside a short dimension): the first pair of places
// where both fit, either one first; when there is none, each where it fits
// best in turn. `other` makes the other item's places (k < `otherCount`).
template <class Other>
inline Point PlaceLinearWith(Placer& pl, LinearPlaces& linear, Rows& rows, Other&& other, int otherCount) {
  // A few rows for the dimension first: farther rows only help the other
  // item when the dimension goes before it.
  if (pl.placePair(linear, 3, other, otherCount) || pl.placePair(other, otherCount, linear, LinearPlaces::kCount))
    return linear.take(rows);
  // Each where it fits first, in either order (the dimension may need a
  // farther row than the pairs tried).
  const Scene::Mark before = pl.scene.mark();
  const Rows savedRows = rows;
  const bool wasClean = pl.clean;
  pl.clean = true;
  pl.place(linear, false, LinearPlaces::kCount);
  Point chosen = linear.take(rows);
  pl.place(other, false, otherCount);
  if (!pl.clean) {
    pl.scene.rewind(before);
    rows = savedRows;
    pl.clean = true;
    pl.place(other, false, otherCount);
    pl.place(linear, false, LinearPlaces::kCount);
    chosen = linear.take(rows);
  }
  pl.clean = wasClean && pl.clean;
  return chosen;
}

// The point of the segment a–b at `x` (its ends beyond it).
inline Point OnSegmentAtX(Point a, Point b, double x) {
  if (std::abs(b.x - a.x) < 1e-12) return a;
  const double t = std::clamp((x - a.x) / (b.x - a.x), 0.0, 1.0);
  return Add(a, Mul(Sub(b, a), t));
}

// A roughness mark on a leader: from the surface point straight out by
// `drop` (down when negative), then a shelf to one side with the mark on it.
inline BlockMark LeaderMark(Point surface, double drop, bool toLeft) {
  const double shelf = 22;
  const Point q{surface.x + (toLeft ? -4 : 4), surface.y + drop};
  const Point end{q.x + (toLeft ? -shelf : shelf), q.y};
  BlockMark mark;
  mark.at = {toLeft ? q.x - shelf + 2 : q.x + 1, q.y};
  mark.rotation = "0";
  mark.leader = {surface, q, end};
  return mark;
}

// What a view's item puts on the sheet where its placement now says.
template <class Draw>
inline Footprint Traced(FootprintPen& pen, Draw&& draw) {
  return pen.Trace(std::forward<Draw>(draw));
}

// A point of a surface a roughness mark may stand on, and the mark's turn there.
struct SurfaceSpot {
  Point at;
  std::string rotation;
};

// A roughness mark for one surface: standing on it at the first spot where
// it fits (`onSurface`), else on a leader from a spot out to a shelf above
// (`up`) or below the outline, to either side.
template <class Draw>
inline void PlaceSurfaceMark(Placer& pl, FootprintPen& pen, Draw&& draw, const std::vector<SurfaceSpot>& spots,
                      bool onSurface, bool up, const Box& ob, BlockMark& mark, bool leftFirst = true) {
  const int standing = onSurface ? static_cast<int>(spots.size()) : 0;
  constexpr int kPerSpot = 16;  // two sides, eight heights
  const int leaders = static_cast<int>(std::min<std::size_t>(spots.size(), 3)) * kPerSpot;
  pl.place(
      [&](int k, Footprint& f) {
        if (k < standing) {
          mark = {spots[k].at, spots[k].rotation, {}};
        } else {
          const int j = k - standing;
          const Point at = spots[j / kPerSpot].at;
          const int level = j % kPerSpot / 2;
          const double drop = up ? (ob.y1 - at.y) + 4 + 4 * level : -((at.y - ob.y0) + 14 + 4 * level);
          mark = LeaderMark(at, drop, (j % 2 == 0) == leftFirst);
        }
        f = pen.Trace(draw);
        return true;
      },
      false, standing + leaders);
}


// Candidate generators used by several views.

// Positions swinging about `centre`: the centre, `step` to one side, `step`
// to the other, over and over; with `widenEvery`, the steps widen by one
// every so many candidates (centre, +8, -8, centre, … then ±16 …).
inline double SwingAbout(double centre, double step, int k, int widenEvery = 0) {
  const double side = k % 3 == 1 ? step : k % 3 == 2 ? -step : 0;
  return centre + side * (widenEvery > 0 ? 1 + k / widenEvery : 1);
}
// The level of the k-th candidate of a swing: each swing of three shares a
// level, `levels` levels before they start again.
inline int SwingLevel(int k, int levels) { return k / 3 % levels; }

}  // namespace virdal::layout
