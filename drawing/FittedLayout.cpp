// The fitted layout. Each view is laid out on its own, at a trial scale, in
// its own frame (origin 0, 0): its outline follows from the sizes, and every
// dimension, symbol and caption is tried at places in order of preference —
// dimension lines 10 mm from the outline and 8 mm apart, symbols just outside
// the outline — until one is found where its texts cross no line, overlap no
// text and stay outside the part. The views' boxes are then packed on the
// sheet around its zones; the scales are stepped down until everything fits.

#include "FittedLayout.h"

#include "FootprintPen.h"
#include "LayoutGeometry.h"
#include "NumberText.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <map>

namespace virdal {

namespace {

using namespace layout;
using layout::Quad;
using layout::Segment;
using layout::SheetMeasure;

constexpr double kFirstLine = 10;  // dimension line from the outline, mm (GOST 2.307: at least 10)
constexpr double kLineStep = 8;    // between parallel dimension lines (at least 7)
constexpr double kTextGap = 1.2;   // between texts
constexpr double kLineGap = 0.8;   // between a text and a line
constexpr double kViewGap = 12;    // between views
constexpr double kEdgeGap = 5;     // from the frame and the sheet's zones
constexpr double kWindowMargin = 6;  // a mirror's selection window around its half outline
constexpr double kMarkGap = 2;     // a section mark or view arrow from any other line
constexpr int kTries = 24;         // places tried for one item

std::string WholeDegrees(double degrees) {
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

void Begin(Scene& sc, const Outline& o) {
  sc.outline = o.segments;
  sc.bodies = o.bodies;
  sc.box = o.box;
}

Box BoxOfSegments(const std::vector<Segment>& segs) {
  Box b;
  for (const Segment& s : segs) b.add(s.a), b.add(s.b);
  return b;
}

// A linear dimension on one side: its line at the first free row.
struct LinearSide {
  enum Side { Above, Below, Left, Right } side;
  double base;  // the outline's edge on that side
};

// The dimension line's location on a row, at the middle of the two origins:
// the script gives no orientation, so the location must lie beside the
// origins, as AutoCAD picks horizontal or vertical by it.
Point LocationOnRow(const LinearSide& ls, int row, Point p1, Point p2) {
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
Point PlaceLinear(Placer& pl, std::function<Footprint(Point)> draw, Rows& rows, const LinearSide& side, Point p1,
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
Point PlaceLinearWith(Placer& pl, LinearPlaces& linear, Rows& rows, Other&& other, int otherCount) {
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
Point OnSegmentAtX(Point a, Point b, double x) {
  if (std::abs(b.x - a.x) < 1e-12) return a;
  const double t = std::clamp((x - a.x) / (b.x - a.x), 0.0, 1.0);
  return Add(a, Mul(Sub(b, a), t));
}

// A roughness mark on a leader: from the surface point straight out by
// `drop` (down when negative), then a shelf to one side with the mark on it.
BlockMark LeaderMark(Point surface, double drop, bool toLeft) {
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
Footprint Traced(FootprintPen& pen, Draw&& draw) {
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
void PlaceSurfaceMark(Placer& pl, FootprintPen& pen, Draw&& draw, const std::vector<SurfaceSpot>& spots,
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

// --- the views, each in its own frame ------------------------------------------

struct MainLayout {
  MainViewPlacement p;
  Box box;
  bool clean = true;
};

// The outline as the view's own function draws it, and the part inside it.
Outline MainOutline(FootprintPen& pen, const MainViewPoints& P, Point windowFrom, Point windowTo) {
  Outline o;
  DrawMainViewOutline(pen, P, windowFrom, windowTo);
  o.segments = pen.drawn().lines;
  std::vector<Point> body = {P.PM2, P.PM3, P.PM5, P.PM7, P.PM9, P.PM10, P.PM12, P.PM13};
  for (int i = static_cast<int>(body.size()) - 1; i >= 0; --i) body.push_back(Mirror(body[i]));
  o.bodies.push_back(body);
  o.box = BoxOfSegments(o.segments);
  return o;
}

MainLayout LayOutMainView(const Sizes& s, double M, char sep, const SheetMeasure& m) {
  MainLayout out;
  MainViewPlacement& p = out.p;
  p.frame = {0, 0, M};
  const MainViewPoints P = MainViewPointsOf(s, p.frame);
  const MainViewTexts T = MainViewTextsOf(s, sep);
  // The mirror's window: the upper half with a margin around it, so that its
  // corners pick no line; other views stay farther (kViewGap) from this one.
  Box half;
  for (const Point& q : {P.PM1, P.PM2, P.PM3, P.PM4, P.PM5, P.PM6, P.PM7, P.PM8, P.PM9, P.PM10, P.PM11, P.PM12,
                         P.PM13, P.PM14, P.PM15, P.PM16, P.PM17})
    half.add(q);
  p.WM1 = {half.x0 - kWindowMargin, half.y1 + kWindowMargin};
  p.WM2 = {half.x1 + kWindowMargin, half.y0 - kWindowMargin};
  FootprintPen pen(m);
  const Outline o = MainOutline(pen, P, p.WM1, p.WM2);
  Scene sc;
  Begin(sc, o);
  Placer pl{sc};
  const Box ob = o.box;
  // The item's footprint where the placement now puts it.
  auto item = [&](MainViewItem i) { return pen.Trace([&](Pen& q) { DrawMainViewItem(q, i, P, T, p); }); };
  auto linear = [&](MainViewItem i, Point& slot) {
    return [&, i](Point loc) {
      slot = loc;
      return item(i);
    };
  };

  // Linear dimensions, side by side.
  Rows above(true), below(true), left(false), right(false);
  const LinearSide sideAbove{LinearSide::Above, ob.y1}, sideBelow{LinearSide::Below, ob.y0};
  const LinearSide sideLeft{LinearSide::Left, ob.x0}, sideRight{LinearSide::Right, ob.x1};
  p.DM6 = PlaceLinear(pl, linear(MainViewItem::Chamfer, p.DM6), above, sideAbove, P.DM4, P.DM5);
  p.DM3 = PlaceLinear(pl, linear(MainViewItem::р3, p.DM3), above, sideAbove, P.DM1, P.DM2);
  p.DM7 = PlaceLinear(pl, linear(MainViewItem::р4, p.DM7), above, sideAbove, P.DM1, P.DM5);
  p.DM9 = PlaceLinear(pl, linear(MainViewItem::р5, p.DM9), right, sideRight, P.DM4, P.DM8);
  p.DM12 = PlaceLinear(pl, linear(MainViewItem::р2, p.DM12), below, sideBelow, P.DM10, P.DM11);


  // Roughness marks: on the shank, and on the working part's inclined line
  // (turned with it), standing on the upper outline; the lower surface's on a
  // leader below the part.
  const Point a = P.PM13, b = P.PM12;  // the inclined line, left to right
  const std::string slopeText = WholeDegrees(Angle(Sub(b, a)));
  std::vector<SurfaceSpot> shank, working, workingBelow;
  const double shankX = -M * (s.р6 + s.р3 / 2);
  for (int k = 0; k < 9; ++k) {
    const double x = shankX + (k % 2 ? 1 : -1) * 8 * ((k + 1) / 2);
    if (x >= P.PM5.x + 1 && x <= P.PM3.x - 1) shank.push_back({{x, P.PM3.y}, "0"});
  }
  // Where the working part is too short for its line to carry a mark, the
  // mark goes to the top of the line across it (PM16).
  for (int k = 0; k < 9; ++k) {
    const double x = P.PM16.x + (k % 2 ? 1 : -1) * 6 * ((k + 1) / 2);
    if (x >= a.x + 0.5 && x <= b.x - 0.5) working.push_back({OnSegmentAtX(a, b, x), slopeText});
  }
  if (working.empty()) working.push_back({P.PM16, "0"});
  for (const SurfaceSpot& w : working) workingBelow.push_back({Mirror(w.at), "0"});
  auto draw = [&](MainViewItem i) { return [&, i](Pen& q) { DrawMainViewItem(q, i, P, T, p); }; };
  PlaceSurfaceMark(pl, pen, draw(MainViewItem::RoughnessShank), shank, true, true, ob, p.DM20);
  PlaceSurfaceMark(pl, pen, draw(MainViewItem::RoughnessWorking), working, true, true, ob, p.DM18);
  // Its shelf toward the middle of the part, away from the end face's dimensions.
  PlaceSurfaceMark(pl, pen, draw(MainViewItem::RoughnessWorkingBelow), workingBelow, false, false, ob, p.DM19,
                   false);

  // The radius of the fillet a01: the text on a shelf above the part.
  {
    p.DM15 = {P.PM10.x, ob.y1 + 6};
    if (pen.namedArc("a01"))
      pl.place(
          [&](int k, Footprint& f) {
            static const double dxs[] = {-4, 6, -14, 16, -24, 26};
            const Point loc{P.PM10.x + dxs[k % 6], ob.y1 + 5 + 8 * (k / 6)};
            p.DM15 = loc;
            f = item(MainViewItem::р8);
            return true;
          },
          false, 60);
  }

  // The height of the left end face and the angle between the inclined line
  // and the axis: the angle's arc left of the part, between the axis and the
  // line's extension.
  {
    const double t = (b.x != a.x) ? (b.y - a.y) / (b.x - a.x) : 0;
    auto lineAt = [&](double x) { return a.y + t * (x - a.x); };
    LinearPlaces height{linear(MainViewItem::р7, p.DM14), left, sideLeft, P.DM1, P.DM13};
    p.DM17 = {ob.x0 - 10, lineAt(ob.x0 - 10) / 2};
    auto angle = [&](int k, Footprint& f) {
      const double x = k < 16 ? ob.x0 - 6 - 6 * k : ob.x1 + 10 + 8 * (k - 16);
      const Point loc{x, lineAt(x) / 2};
      if (std::abs(loc.y) < 1e-9 && std::abs(lineAt(x)) < 1e-9) return false;
      p.DM17 = loc;
      f = item(MainViewItem::Angle);
      return true;
    };
    p.DM14 = PlaceLinearWith(pl, height, left, angle, 28);
  }

  // The view arrow of view B and the section marks A, clear of the dimensions.
  const double arrowX = -M * (s.р4 - s.р3 - s.р3 / 5);
  pl.place(
      [&](int k, Footprint& f) {
        const double x = arrowX + (k % 3 == 1 ? 8 : k % 3 == 2 ? -8 : 0) * (1 + k / 30);
        p.DM21 = {{x, ob.y1 + 3 + 4 * (k / 3 % 10)}, "0", {}};
        f = item(MainViewItem::ViewArrow);
        return true;
      },
      true, 60);
  const double sectionX = -M * (s.р4 - s.р3 / 4 - s.р3 / 3);
  pl.place(
      [&](int k, Footprint& f) {
        const double x = sectionX + (k % 3 == 1 ? 8 : k % 3 == 2 ? -8 : 0) * (1 + k / 30);
        p.DM22 = {{x, ob.y1 + 14 + 4 * (k / 3 % 10)}, "0", {}};
        f = item(MainViewItem::SectionMarkAbove);
        return true;
      },
      true, 60);
  pl.place(
      [&](int k, Footprint& f) {
        p.DM23 = {{p.DM22.at.x, ob.y0 - 14 - 4 * k}, "0", {}};
        f = item(MainViewItem::SectionMarkBelow);
        return true;
      },
      true, 30);

  out.box = sc.box;
  out.box.add(p.WM1);
  out.box.add(p.WM2);
  out.clean = pl.clean;
  return out;
}

struct ViewBLayout {
  ViewBPlacement p;
  Box box;
  bool clean = true;
};

ViewBLayout LayOutViewB(const Sizes& s, double M, char sep, const SheetMeasure& m) {
  ViewBLayout out;
  ViewBPlacement& p = out.p;
  p.frame = {0, 0, M};
  p.caption = "B (M" + ScaleText(M, sep) + ")";
  const ViewBPoints P = ViewBPointsOf(s, p.frame);
  const ViewBTexts T = ViewBTextsOf(s, sep);

  Box upper;
  for (const Point& q : {P.PV1, P.PV2, P.PV3, P.PV4, P.PV5, P.PV6, P.PV7, P.PV8, P.PV9, P.PV10, P.PV11})
    upper.add(q);
  p.PV12 = {upper.x0 - kWindowMargin, upper.y0 - kWindowMargin};
  p.PV13 = {upper.x1 + kWindowMargin, upper.y1 + kWindowMargin};

  FootprintPen pen(m);
  DrawViewBOutline(pen, P, p.PV12, p.PV13);
  Outline o;
  o.segments = pen.drawn().lines;
  const std::vector<Segment>& spline = pen.lastSpline();  // the break line
  // The part: the upper outline from the break leftwards, the lower one
  // back, and the break line from the bottom up.
  std::vector<Point> body = {P.PV3, P.PV2, P.PV4, P.PV9, P.PV10};
  for (int i = static_cast<int>(body.size()) - 1; i >= 1; --i) body.push_back(Mirror(body[i]));
  for (std::size_t i = spline.size(); i-- > 1;) body.push_back(spline[i].a);
  o.bodies.push_back(body);
  o.box = BoxOfSegments(o.segments);

  Scene sc;
  Begin(sc, o);
  Placer pl{sc};
  const Box ob = o.box;
  auto draw = [&](ViewBItem i) { return [&, i](Pen& q) { DrawViewBItem(q, i, P, T, p); }; };
  auto item = [&](ViewBItem i) { return pen.Trace(draw(i)); };

  // The diameter left of the view, and the angle of the left end between
  // the axis and the face's extension.
  {
    Rows left(false);
    const Point a = P.PV10, b = P.PV9;
    const double t = (b.x != a.x) ? (b.y - a.y) / (b.x - a.x) : 0;
    auto lineAt = [&](double x) { return a.y + t * (x - a.x); };
    LinearPlaces diameter{[&](Point loc) {
                            p.PV26 = loc;
                            return item(ViewBItem::р1);
                          },
                          left, {LinearSide::Left, ob.x0}, P.PV9, P.PV25};
    p.PV24 = {ob.x0 - 10, lineAt(ob.x0 - 10) / 2};
    auto angle = [&](int k, Footprint& f) {
      const double x = ob.x0 - 6 - 6 * k;
      p.PV24 = {x, lineAt(x) / 2};
      f = item(ViewBItem::Angle);
      return true;
    };
    p.PV26 = PlaceLinearWith(pl, diameter, left, angle, 30);
  }

  // Roughness marks: on the long horizontal line, and on the inclined face
  // turned with it.
  {
    std::vector<SurfaceSpot> line, face;
    const double lineX = -M * (s.р2 - s.р3 + (s.р2 - s.р3) / 8 + s.р6 - s.р2 / 7);
    for (int k = 0; k < 9; ++k) {
      const double x = lineX + (k % 2 ? 1 : -1) * 6 * ((k + 1) / 2);
      if (x >= P.PV9.x + 0.5 && x <= P.PV4.x - 0.5) line.push_back({{x, P.PV4.y}, "0"});
    }
    if (line.empty()) line.push_back({P.PV4, "0"});
    const std::string faceAngle = WholeDegrees(Angle(Sub(P.PV9, P.PV10)));
    for (double t : {0.5, 0.35, 0.65, 0.2, 0.8})
      face.push_back({Add(P.PV10, Mul(Sub(P.PV9, P.PV10), t)), faceAngle});
    PlaceSurfaceMark(pl, pen, draw(ViewBItem::RoughnessLine), line, true, true, ob, p.PV30);
    PlaceSurfaceMark(pl, pen, draw(ViewBItem::RoughnessFace), face, true, true, ob, p.PV31);
  }

  // Section marks Б above and below the view, at one place along it.
  const double sectionX = -M * (s.р2 - s.р2 / 3);
  pl.place(
      [&](int k, Footprint& f) {
        const double x = sectionX + (k % 3 == 1 ? 8 : k % 3 == 2 ? -8 : 0) * (1 + k / 30);
        p.PV28 = {{x, ob.y1 + 14 + 4 * (k / 3 % 10)}, "0", {}};
        f = item(ViewBItem::SectionMarkAbove);
        return true;
      },
      true, 60);
  pl.place(
      [&](int k, Footprint& f) {
        p.PV29 = {{p.PV28.at.x, ob.y0 - 14 - 4 * k}, "0", {}};
        f = item(ViewBItem::SectionMarkBelow);
        return true;
      },
      true, 30);

  // The caption above the view, over the middle of its outline.
  const Footprint probe = m.Text({0, 0}, 7, 0, p.caption);
  const Box pb = BoxOf(probe);
  pl.place(
      [&](int k, Footprint& f) {
        const double x = (ob.x0 + ob.x1) / 2 - pb.width() / 2 + (k % 3 == 1 ? -20 : k % 3 == 2 ? 20 : 0);
        p.PV27 = {x, ob.y1 + 5 + 3 * (k / 3)};
        f = item(ViewBItem::Caption);
        return true;
      },
      false, 90);

  out.box = sc.box;
  out.box.add(p.PV12);
  out.box.add(p.PV13);
  out.clean = pl.clean;
  return out;
}

struct SectionAALayout {
  SectionAAPlacement p;
  Box box;
  bool clean = true;
};

SectionAALayout LayOutSectionAA(const Sizes& s, double M, char sep, const SheetMeasure& m) {
  SectionAALayout out;
  SectionAAPlacement& p = out.p;
  p.frame = {0, 0, M};
  p.caption = "A-A (M" + ScaleText(M, sep) + ")";
  const SectionAAPoints P = SectionAAPointsOf(s, p.frame);
  const SectionTexts T = SectionAATextsOf(s, sep);
  const double RA = std::abs(P.RA);

  FootprintPen pen(m);
  DrawSectionAAOutline(pen, P);
  Outline o;
  o.segments = pen.drawn().lines;
  std::vector<Point> circle;
  for (int i = 0; i < 72; ++i) circle.push_back(Add(P.CA0, Mul(Dir(5.0 * i), RA)));
  o.bodies.push_back(circle);
  o.box = BoxOfSegments(o.segments);
  Scene sc;
  Begin(sc, o);
  Placer pl{sc};
  const Box ob = o.box;
  auto item = [&](SectionAAItem i) { return pen.Trace([&](Pen& q) { DrawSectionAAItem(q, i, P, T, p); }); };

  Rows left(false);
  p.DA2 = PlaceLinear(
      pl,
      [&](Point loc) {
        p.DA2 = loc;
        return item(SectionAAItem::р13);
      },
      left, {LinearSide::Left, ob.x0}, P.PA2, P.PA3);
  {
    // The arc above the section, between the vertical centre line and the
    // slanted edge's extension.
    const Point a = P.PA3, b = P.PA4;
    auto xAt = [&](double y) { return std::abs(b.y - a.y) < 1e-12 ? a.x : a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y); };
    p.DA1 = {xAt(ob.y1 + 8) / 2, ob.y1 + 8};
    pl.place(
        [&](int k, Footprint& f) {
          const double y = ob.y1 + 6 + 6 * k;
          p.DA1 = {xAt(y) / 2, y};
          f = item(SectionAAItem::Angle);
          return true;
        },
        false, 40);
  }
  const Box pb = BoxOf(m.Text({0, 0}, 7, 0, p.caption));
  pl.place(
      [&](int k, Footprint& f) {
        const double x = -pb.width() / 2 + (k % 3 == 1 ? -20 : k % 3 == 2 ? 20 : 0);
        p.TA1 = {x, ob.y1 + 5 + 3 * (k / 3)};
        f = item(SectionAAItem::Caption);
        return true;
      },
      false, 90);
  out.box = sc.box;
  out.clean = pl.clean;
  return out;
}

struct SectionBBLayout {
  SectionBBPlacement p;
  Box box;
  bool clean = true;
};

SectionBBLayout LayOutSectionBB(const Sizes& s, double M, char sep, const SheetMeasure& m) {
  SectionBBLayout out;
  SectionBBPlacement& p = out.p;
  p.frame = {0, 0, M};
  p.caption = "Б-Б (M" + ScaleText(M, sep) + ")";
  const SectionBBPoints P = SectionBBPointsOf(s, p.frame);
  const SectionTexts T = SectionBBTextsOf(s, sep);

  FootprintPen pen(m);
  DrawSectionBBOutline(pen, P);
  const std::vector<Segment>& spline = pen.lastSpline();  // the line that closes the section
  Outline o;
  o.segments = pen.drawn().lines;
  std::vector<Point> body = {P.PB0, P.PB1, P.PB2, P.PB3, P.PB4};
  for (auto it = spline.rbegin(); it != spline.rend(); ++it) body.push_back(it->a);
  o.bodies.push_back(body);
  o.box = BoxOfSegments(o.segments);
  if (o.box.empty()) o.box.add(P.PB0);
  Scene sc;
  Begin(sc, o);
  Placer pl{sc};
  const Box ob = o.box;
  auto draw = [&](SectionBBItem i) { return [&, i](Pen& q) { DrawSectionBBItem(q, i, P, T, p); }; };
  auto item = [&](SectionBBItem i) { return pen.Trace(draw(i)); };

  // The aligned dimension of the edge PB1–PB2, outside it.
  {
    const Point e = Sub(P.PB2, P.PB1);
    const double l = Len(e);
    const Point n = l > 0 ? Point{-e.y / l, e.x / l} : Point{1, 0};  // right of PB1→PB2: outside
    const Point mid = Mul(Add(P.PB1, P.PB2), 0.5);
    p.DB2 = Add(mid, Mul(n, kFirstLine));
    pl.place([&](int k, Footprint& f) {
      p.DB2 = Add(mid, Mul(n, kFirstLine + kLineStep * k));
      f = item(SectionBBItem::р13);
      return true;
    });
  }
  // The angle between the edges a08 and a09: beyond the section, or on the
  // far side of their crossing.
  {
    const Point r = Sub(P.PB1, P.PB0), v = Sub(P.PB3, P.PB2);
    const double den = CrossZ(r, v);
    Point vertex = P.PB0;
    if (std::abs(den) > 1e-12) vertex = Add(P.PB0, Mul(r, CrossZ(Sub(P.PB2, P.PB0), v) / den));
    const Point d1 = Sub(P.PB0, vertex), d2 = Sub(P.PB3, vertex);
    Point bis = Add(Mul(d1, 1 / std::max(Len(d1), 1e-12)), Mul(d2, 1 / std::max(Len(d2), 1e-12)));
    const double bl = Len(bis);
    bis = bl > 1e-12 ? Mul(bis, 1 / bl) : Point{-1, 0};
    double reach = 0;
    for (const Point& q : body) reach = std::max(reach, Len(Sub(q, vertex)));
    p.DB1 = Add(vertex, Mul(bis, reach + 8));
    pl.place(
        [&](int k, Footprint& f) {
          const bool far = k % 2 == 1;
          const double rr = far ? 10 + 6 * (k / 2) : reach + 8 + 6 * (k / 2);
          p.DB1 = Add(vertex, Mul(bis, far ? -rr : rr));
          f = item(SectionBBItem::Angle);
          return true;
        },
        false, 40);
  }
  // The roughness mark at PB3 on a leader below the section.
  PlaceSurfaceMark(pl, pen, draw(SectionBBItem::Roughness), {{P.PB3, "0"}}, false, false, ob, p.PB3);
  const Box pb = BoxOf(m.Text({0, 0}, 7, 0, p.caption));
  pl.place(
      [&](int k, Footprint& f) {
        const double x = (ob.x0 + ob.x1) / 2 - pb.width() / 2 + (k % 3 == 1 ? -20 : k % 3 == 2 ? 20 : 0);
        p.TB1 = {x, ob.y1 + 5 + 3 * (k / 3)};
        f = item(SectionBBItem::Caption);
        return true;
      },
      false, 90);
  out.box = sc.box;
  out.clean = pl.clean;
  return out;
}

// --- moving a view's placement to its place on the sheet ----------------------

void Move(Point& q, Point d) { q = Add(q, d); }
void Move(BlockMark& b, Point d) {
  Move(b.at, d);
  for (Point& q : b.leader) Move(q, d);
}
void Move(ViewFrame& f, Point d) { f.X0 += d.x, f.Y0 += d.y; }

MainViewPlacement Moved(MainViewPlacement p, Point d) {
  Move(p.frame, d);
  for (Point* q : {&p.WM1, &p.WM2, &p.DM3, &p.DM6, &p.DM7, &p.DM9, &p.DM12, &p.DM14, &p.DM15, &p.DM17}) Move(*q, d);
  for (BlockMark* b : {&p.DM18, &p.DM19, &p.DM20, &p.DM21, &p.DM22, &p.DM23}) Move(*b, d);
  return p;
}
ViewBPlacement Moved(ViewBPlacement p, Point d) {
  Move(p.frame, d);
  for (Point* q : {&p.PV12, &p.PV13, &p.PV24, &p.PV26, &p.PV27}) Move(*q, d);
  for (BlockMark* b : {&p.PV28, &p.PV29, &p.PV30, &p.PV31}) Move(*b, d);
  return p;
}
SectionAAPlacement Moved(SectionAAPlacement p, Point d) {
  Move(p.frame, d);
  for (Point* q : {&p.DA1, &p.DA2, &p.TA1}) Move(*q, d);
  return p;
}
SectionBBPlacement Moved(SectionBBPlacement p, Point d) {
  Move(p.frame, d);
  for (Point* q : {&p.DB1, &p.DB2, &p.TB1}) Move(*q, d);
  Move(p.PB3, d);
  return p;
}

// --- the sheet -------------------------------------------------------------------

// The drawing field and what is the sheet's own: the title block with the
// material code box, the designation box and the technical requirements.
struct Sheet {
  Box field{20, 5, 836, 589};
  std::vector<Box> zones;
};

Sheet SheetFor(const TextsPlacement& texts, const SheetMeasure& m) {
  Sheet sh;
  sh.zones.push_back({651, 5, 836, 60});
  sh.zones.push_back({651, 60, 716, 72});
  sh.zones.push_back({20, 575, 90, 589});
  Box req;
  const std::pair<Point, const std::string*> lines[] = {
      {{650, 130}, &texts.requirement1}, {{650, 120}, &texts.requirement2}};
  for (const auto& [at, text] : lines) req.add(BoxOf(m.Text(at, 4.5, 0, *text)));
  req.add(BoxOf(m.Text({650, 110}, 4.5, 0, "2. HRCз 58..62.")));
  req.add(BoxOf(m.Text({650, 100}, 4.5, 0, "3. Не допускается замена материала на стальУ12А.")));
  sh.zones.push_back(req);
  return sh;
}

// Places boxes one after another at the highest, then leftmost, free place.
struct Packer {
  Box area;                  // where boxes may go
  std::vector<Box> blocked;  // grown by the gap each needs

  // Where the box `b` (in its own frame) goes: the shift; false when nowhere.
  bool place(const Box& b, bool centre, Point& shift) {
    const double w = b.width(), h = b.height();
    if (w > area.width() || h > area.height()) return false;
    std::vector<double> xs = {area.x0, area.x1 - w}, tops = {area.y1, area.y0 + h};
    for (const Box& o : blocked) {
      xs.push_back(o.x1), xs.push_back(o.x0 - w);
      tops.push_back(o.y0), tops.push_back(o.y1 + h);
    }
    if (centre) xs.push_back((area.x0 + area.x1) / 2 - w / 2);
    bool found = false;
    double bestTop = 0, bestX = 0, bestScore = 0;
    const double middle = (area.x0 + area.x1) / 2;
    for (double top : tops)
      for (double x : xs) {
        const Box at{x, top - h, x + w, top};
        if (!at.inside(area.grown(1e-9))) continue;
        bool clear = true;
        for (const Box& o : blocked) clear = clear && !at.meets(o);
        if (!clear) continue;
        const double score = centre ? std::abs(x + w / 2 - middle) : x;
        if (!found || top > bestTop + 1e-9 || (std::abs(top - bestTop) <= 1e-9 && score < bestScore)) {
          found = true;
          bestTop = top, bestX = x, bestScore = score;
        }
      }
    if (!found) return false;
    shift = {bestX - b.x0, bestTop - b.y1};
    blocked.push_back(b.shifted(shift).grown(kViewGap));
    return true;
  }
};

// Whether two boxes of these sizes go on the sheet together: the outlines
// alone, before their views are laid out (with their dimensions they only
// need more room).
bool OutlinesHaveRoom(const Packer& sheet, double w1, double h1, double w2, double h2) {
  Packer p = sheet;
  Point shift;
  return p.place(Box{0, 0, w1, h1}, true, shift) && p.place(Box{0, 0, w2, h2}, false, shift);
}

// The views (main, B, A-A, Б-Б) in rows from the top of the sheet, each row
// centred in the width its band leaves free, the space left shared between
// the rows: the arrangement a designer draws by hand. Tries a few ways of
// forming the rows, the view under the main view first; false (and the
// shifts untouched) when none goes on the sheet.
bool ArrangeInRows(const std::array<Box, 4>& views, const Packer& sheet, Point shifts[4]) {
  static const std::vector<std::vector<std::vector<int>>> ways = {
      {{0}, {1}, {2, 3}}, {{0}, {1, 2, 3}}, {{0}, {1, 2}, {3}}, {{0}, {1, 3}, {2}},
      {{0}, {1}, {2}, {3}}, {{0, 2, 3}, {1}}, {{0, 2}, {1, 3}}, {{0}, {2, 3}, {1}}};
  const Box& area = sheet.area;
  for (const auto& rows : ways) {
    std::vector<double> heights;
    double total = 0;
    for (const auto& row : rows) {
      double h = 0;
      for (int v : row) h = std::max(h, views[v].height());
      heights.push_back(h);
      total += h;
    }
    const double spare = area.height() - total - kViewGap * (rows.size() - 1);
    if (spare < 0) continue;
    // Spread evenly first; packed to the top when a band then meets a zone.
    for (const double share : {spare / (rows.size() + 1), 0.0}) {
      Point out[4];
      bool fits = true;
      double top = area.y1 - share;
      for (std::size_t r = 0; r < rows.size() && fits; ++r) {
        const double bottom = top - heights[r];
        // The free width of the band: the sheet's zones cut it from the side they are on.
        double left = area.x0, right = area.x1;
        for (const Box& z : sheet.blocked) {
          if (!(z.y0 < top && bottom < z.y1)) continue;
          if (z.x0 + z.x1 > area.x0 + area.x1) right = std::min(right, z.x0);
          else left = std::max(left, z.x1);
        }
        double width = kViewGap * (rows[r].size() - 1);
        for (int v : rows[r]) width += views[v].width();
        if (width > right - left) {
          fits = false;
          break;
        }
        double x = (left + right) / 2 - width / 2;
        for (int v : rows[r]) {
          const Box& b = views[v];
          const double y = top - heights[r] / 2 + b.height() / 2;  // centred in the band
          out[v] = {x - b.x0, y - b.y1};
          x += b.width() + kViewGap;
        }
        top = bottom - kViewGap - share;
      }
      if (!fits) continue;
      for (int v = 0; v < 4; ++v) shifts[v] = out[v];
      return true;
    }
  }
  return false;
}

// The title block's scale cell (x 818…836, y 25…40) when the main view is
// not at the template's 5:1: the template's text erased by a window inside
// the cell, the main view's scale written centred in it.
void WriteScaleCell(TextsPlacement& t, double M, char sep, const SheetMeasure& m) {
  if (M == 5) return;
  t.rewriteScale = true;
  t.eraseFrom = {818.6, 25.6};
  t.eraseTo = {835.4, 39.4};
  t.scaleText = ScaleText(M, sep);
  const double w = BoxOf(m.Text({0, 0}, 4.5, 0, t.scaleText)).width();
  const double h = std::floor((w > 15 ? 4.5 * 15 / w : 4.5) * 10) / 10;
  t.scaleHeight = h;
  const double wh = BoxOf(m.Text({0, 0}, h, 0, t.scaleText)).width();
  t.scaleAt = {std::round((827 - wh / 2) * 10) / 10, 30};
}

// Every view laid out once per scale it is tried at.
class Views {
 public:
  Views(const Sizes& s, char sep, const SheetMeasure& m) : s_(s), sep_(sep), m_(m) {}
  const MainLayout& main(double M) { return Get(main_, M, [&] { return LayOutMainView(s_, M, sep_, m_); }); }
  const ViewBLayout& viewB(double M) { return Get(b_, M, [&] { return LayOutViewB(s_, M, sep_, m_); }); }
  const SectionAALayout& sectionAA(double M) {
    return Get(aa_, M, [&] { return LayOutSectionAA(s_, M, sep_, m_); });
  }
  const SectionBBLayout& sectionBB(double M) {
    return Get(bb_, M, [&] { return LayOutSectionBB(s_, M, sep_, m_); });
  }

 private:
  template <class T, class F>
  static const T& Get(std::map<double, T>& cache, double M, F make) {
    auto it = cache.find(M);
    if (it == cache.end()) it = cache.emplace(M, make()).first;
    return it->second;
  }
  const Sizes& s_;
  char sep_;
  const SheetMeasure& m_;
  std::map<double, MainLayout> main_;
  std::map<double, ViewBLayout> b_;
  std::map<double, SectionAALayout> aa_;
  std::map<double, SectionBBLayout> bb_;
};

}  // namespace

const std::vector<double>& StandardScales() {
  static const std::vector<double> scales = {100, 50, 40, 20, 10, 5, 4, 2.5, 2, 1,
                                             1 / 2.0, 1 / 2.5, 1 / 4.0, 1 / 5.0, 1 / 10.0, 1 / 15.0,
                                             1 / 20.0, 1 / 25.0, 1 / 40.0, 1 / 50.0, 1 / 75.0, 1 / 100.0,
                                             1 / 200.0, 1 / 400.0, 1 / 500.0, 1 / 800.0, 1 / 1000.0};
  return scales;
}

std::string ScaleText(double factor, char sep) {
  if (factor >= 1) return PlainNumberText(factor, sep) + ":1";
  return "1:" + PlainNumberText(1 / factor, sep);
}

std::optional<SheetPlan> FittedPlan(const Sizes& s, char sep, const layout::SheetMeasure& m, FittedScales* scales,
                                    double scaleCap) {
  SheetPlan plan;
  plan.texts.requirement1 = "1. Биение диаметра " + PlainNumberText(s.р1, sep) + " относительно диаметра";
  plan.texts.requirement2 = "   " + PlainNumberText(s.р5, sep) + "h6 не более 0,01 мм.";
  const Sheet sheet = SheetFor(plan.texts, m);
  Packer empty;
  empty.area = sheet.field.grown(-kEdgeGap);
  for (const Box& z : sheet.zones) empty.blocked.push_back(z.grown(kEdgeGap));

  Views views(s, sep, m);
  const std::vector<double>& series = StandardScales();
  // Clean layouts first (every item placed where it fits), down to a few
  // steps below the largest scale at which the main view goes on the sheet;
  // when there is none, the first layout that packs. (A clean layout, when
  // there is one, turns up within two steps; below that the crowding that
  // keeps a view unclean does not go away.)
  constexpr std::size_t kCleanSteps = 3;
  std::size_t firstPacked = series.size();
  for (int pass = 0; pass < 2; ++pass) {
    const bool needClean = pass == 0;
    for (std::size_t i = 0; i < series.size(); ++i) {
      const double M = series[i];
      if (M > scaleCap * (1 + 1e-9)) continue;
      if (needClean && i > firstPacked + kCleanSteps) break;
      // The outline alone larger than the sheet: nothing to lay out.
      if (M * (s.р4 + 2 * std::abs(s.р6)) > empty.area.width() || M * std::abs(s.р5) > empty.area.height()) continue;
      // Nor when the outlines of the main view and of view B (at its
      // smallest, the main view's scale) find no room together.
      if (!OutlinesHaveRoom(empty, M * (s.р4 + 2 * std::abs(s.р6)), M * std::abs(s.р5),
                            M * (std::abs(s.р2) + std::abs(s.р3) / 3), M * std::abs(s.р5)))
        continue;
      const MainLayout& main = views.main(M);
      Packer withMain = empty;
      Point mainShift;
      if (!withMain.place(main.box, true, mainShift)) continue;
      firstPacked = std::min(firstPacked, i);
      if (needClean && !main.clean) continue;
      for (double B : series) {
        if (B > 2 * M * (1 + 1e-9) || B < M * (1 - 1e-9)) continue;
        if (B * (std::abs(s.р2) + std::abs(s.р3) / 3) > empty.area.width() || B * std::abs(s.р5) > empty.area.height())
          continue;
        // No room beside the main view even for the outline of view B.
        {
          Packer probe = withMain;
          Point shift;
          if (!probe.place(Box{0, 0, B * (std::abs(s.р2) + std::abs(s.р3) / 3), B * std::abs(s.р5)}, false, shift))
            continue;
        }
        const ViewBLayout& vb = views.viewB(B);
        if (needClean && !vb.clean) continue;
        Packer withB = withMain;
        Point bShift;
        if (!withB.place(vb.box, false, bShift)) continue;
        for (double A : series) {
          if (A > 4 * M * (1 + 1e-9) || A < M * (1 - 1e-9)) continue;
          if (A * std::abs(s.р5 - 2 * s.р6) > std::min(empty.area.width(), empty.area.height())) continue;
          const SectionAALayout& aa = views.sectionAA(A);
          if (needClean && !aa.clean) continue;
          Packer withA = withB;
          Point aShift;
          if (!withA.place(aa.box, false, aShift)) continue;
          for (double C : series) {
            if (C > 4 * M * (1 + 1e-9) || C < M * (1 - 1e-9)) continue;
            if (C * 8 * std::abs(s.р14) > empty.area.width()) continue;
            const SectionBBLayout& bb = views.sectionBB(C);
            if (needClean && !bb.clean) continue;
            Packer all = withA;
            Point cShift;
            if (!all.place(bb.box, false, cShift)) continue;
            // The views in rows spread over the sheet, when they go so;
            // else where the packing put them.
            Point shifts[4] = {mainShift, bShift, aShift, cShift};
            ArrangeInRows({main.box, vb.box, aa.box, bb.box}, empty, shifts);
            plan.main = Moved(main.p, shifts[0]);
            plan.viewB = Moved(vb.p, shifts[1]);
            plan.sectionAA = Moved(aa.p, shifts[2]);
            plan.sectionBB = Moved(bb.p, shifts[3]);
            WriteScaleCell(plan.texts, M, sep, m);
            if (scales) *scales = {M, B, A, C};
            return plan;
          }
        }
      }
    }
  }
  // Nothing goes on the sheet even at the smallest scale: the views at it,
  // one under another from the top left, for the check to say what breaks.
  const double M = series.back();
  if (M > scaleCap * (1 + 1e-9)) return std::nullopt;
  const MainLayout& main = views.main(M);
  const ViewBLayout& vb = views.viewB(M);
  const SectionAALayout& aa = views.sectionAA(M);
  const SectionBBLayout& bb = views.sectionBB(M);
  double top = empty.area.y1;
  auto next = [&](const Box& b) {
    const Point shift{empty.area.x0 - b.x0, top - b.y1};
    top -= b.height() + kViewGap;
    return shift;
  };
  plan.main = Moved(main.p, next(main.box));
  plan.viewB = Moved(vb.p, next(vb.box));
  plan.sectionAA = Moved(aa.p, next(aa.box));
  plan.sectionBB = Moved(bb.p, next(bb.box));
  WriteScaleCell(plan.texts, M, sep, m);
  if (scales) *scales = {M, M, M, M};
  return plan;
}

bool SomePlanPacksCleanly(const Sizes& s, char sep, const layout::SheetMeasure& m, double M) {
  TextsPlacement texts;
  texts.requirement1 = "1. Биение диаметра " + PlainNumberText(s.р1, sep) + " относительно диаметра";
  texts.requirement2 = "   " + PlainNumberText(s.р5, sep) + "h6 не более 0,01 мм.";
  const Sheet sheet = SheetFor(texts, m);
  Packer empty;
  empty.area = sheet.field.grown(-kEdgeGap);
  for (const Box& z : sheet.zones) empty.blocked.push_back(z.grown(kEdgeGap));
  Views views(s, sep, m);
  auto within = [](double v, double lo, double hi) { return v >= lo * (1 - 1e-9) && v <= hi * (1 + 1e-9); };
  const MainLayout& main = views.main(M);
  Packer withMain = empty;
  Point shift;
  if (!main.clean || !withMain.place(main.box, true, shift)) return false;
  for (double B : StandardScales()) {
    if (!within(B, M, 2 * M) || !views.viewB(B).clean) continue;
    Packer withB = withMain;
    if (!withB.place(views.viewB(B).box, false, shift)) continue;
    for (double A : StandardScales()) {
      if (!within(A, M, 4 * M) || !views.sectionAA(A).clean) continue;
      Packer withA = withB;
      if (!withA.place(views.sectionAA(A).box, false, shift)) continue;
      for (double C : StandardScales()) {
        if (!within(C, M, 4 * M) || !views.sectionBB(C).clean) continue;
        Packer all = withA;
        if (all.place(views.sectionBB(C).box, false, shift)) return true;
      }
    }
  }
  return false;
}

}  // namespace virdal
