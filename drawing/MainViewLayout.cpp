// Main view of the fitted layout: its outline drawn with the footprint pen,
// then each item at the first candidate place where it fits.

#include "drawing/FittedLayout.h"
#include "drawing/ViewLayouts.h"

#include <algorithm>
#include <cmath>

namespace virdal::layout {

namespace {

// The outline as the view's own function draws it, and the part inside it.
Outline ModelOutline(FootprintPen& pen, const ModelView& v, const char* line, const char* arc, const char* axis) {
  DrawModelOutline(pen, v, line, arc, axis);
  std::vector<Point> body;
  for (const geometry::Segment& s : v.outline) {
    body.push_back({s.from.x, s.from.y});
    if (s.kind == geometry::Segment::Kind::Arc) {
      const double a0 = std::atan2(s.from.y - s.centre.y, s.from.x - s.centre.x);
      double a1 = std::atan2(s.to.y - s.centre.y, s.to.x - s.centre.x);
      double sweep = s.ccw ? a1 - a0 : a0 - a1;
      while (sweep <= 0) sweep += 2 * kPi;
      for (int i = 1; i < 8; ++i) {
        const double a = a0 + (s.ccw ? 1 : -1) * sweep * i / 8;
        body.push_back({s.centre.x + s.radius * std::cos(a), s.centre.y + s.radius * std::sin(a)});
      }
    }
  }
  return TracedOutline(pen, std::move(body));
}

}  // namespace

MainLayout LayOutMainView(const Sizes& s, double M, char sep, const SheetMeasure& m) {
  MainLayout out;
  MainViewPlacement& p = out.p;
  p.frame = {0, 0, M};
  p.fromModel = true;
  const ModelView V = MainViewModelOf(s, p.frame);
  const MainViewTexts T = MainViewModelTextsOf(s, sep);
  FootprintPen pen(m);
  const Outline o = ModelOutline(pen, V, "a02", "a01", "a03");
  Scene sc;
  Begin(sc, o);
  Placer pl{sc};
  const Box ob = o.box;
  // The item's footprint where the placement now puts it.
  auto item = [&](MainViewItem i) { return pen.Trace([&](Pen& q) { DrawMainViewModelItem(q, i, V, T, p); }); };
  auto linear = [&](MainViewItem i, Point& slot) {
    return [&, i](Point loc) {
      slot = loc;
      return item(i);
    };
  };
  auto from = [&](const char* size) { return Point{V.dimension(size)->p1.x, V.dimension(size)->p1.y}; };
  auto to = [&](const char* size) { return Point{V.dimension(size)->p2.x, V.dimension(size)->p2.y}; };

  // Linear dimensions, side by side.
  Rows above(true), below(true), left(false), right(false);
  const LinearSide sideAbove{LinearSide::Above, ob.y1}, sideBelow{LinearSide::Below, ob.y0};
  const LinearSide sideLeft{LinearSide::Left, ob.x0}, sideRight{LinearSide::Right, ob.x1};
  p.DM6 = PlaceLinear(pl, linear(MainViewItem::Chamfer, p.DM6), above, sideAbove, from("р6"), to("р6"));
  p.DM3 = PlaceLinear(pl, linear(MainViewItem::р3, p.DM3), above, sideAbove, from("р3"), to("р3"));
  p.DM7 = PlaceLinear(pl, linear(MainViewItem::р4, p.DM7), above, sideAbove, from("р4"), to("р4"));
  p.DM9 = PlaceLinear(pl, linear(MainViewItem::р5, p.DM9), right, sideRight, from("р5"), to("р5"));
  p.DM12 = PlaceLinear(pl, linear(MainViewItem::р2, p.DM12), below, sideBelow, from("р2"), to("р2"));


  // Roughness marks: on the shank, and on the blade's upper face (turned
  // with it); the lower face's on a leader below the part.
  const Point a = V.faceFrom, b = V.faceTo;  // the upper face, left to right
  const std::string slopeText = WholeDegrees(Angle(Sub(b, a)));
  std::vector<SurfaceSpot> shank, working, workingBelow;
  const double shankX = (V.cylinderFrom.x + V.cylinderTo.x) / 2;
  for (int k = 0; k < 9; ++k) {
    const double x = shankX + (k % 2 ? 1 : -1) * 8 * ((k + 1) / 2);
    if (x >= V.cylinderFrom.x + 1 && x <= V.cylinderTo.x - 1) shank.push_back({{x, V.cylinderFrom.y}, "0"});
  }
  if (shank.empty()) shank.push_back({{shankX, V.cylinderFrom.y}, "0"});
  const double faceX = a.x + (b.x - a.x) / 2;
  for (int k = 0; k < 9; ++k) {
    const double x = faceX + (k % 2 ? 1 : -1) * 6 * ((k + 1) / 2);
    if (x >= a.x + 0.5 && x <= b.x - 0.5) working.push_back({OnSegmentAtX(a, b, x), slopeText});
  }
  if (working.empty()) working.push_back({OnSegmentAtX(a, b, faceX), slopeText});
  for (const SurfaceSpot& w : working) workingBelow.push_back({Mirror(w.at), "0"});
  auto draw = [&](MainViewItem i) { return [&, i](Pen& q) { DrawMainViewModelItem(q, i, V, T, p); }; };
  PlaceSurfaceMark(pl, pen, draw(MainViewItem::RoughnessShank), shank, true, true, ob, p.DM20);
  PlaceSurfaceMark(pl, pen, draw(MainViewItem::RoughnessWorking), working, true, true, ob, p.DM18);
  // Its shelf toward the middle of the part, away from the end face's dimensions.
  PlaceSurfaceMark(pl, pen, draw(MainViewItem::RoughnessWorkingBelow), workingBelow, false, false, ob, p.DM19,
                   false);

  // The radius of the fillet a01: the text on a shelf above the part.
  {
    const geometry::Dimension* r = V.dimension("р8");
    const double rx = r ? r->p2.x : b.x;
    p.DM15 = {rx, ob.y1 + 6};
    if (pen.namedArc("a01"))
      pl.place(
          [&](int k, Footprint& f) {
            static const double dxs[] = {-4, 6, -14, 16, -24, 26};
            const Point loc{rx + dxs[k % 6], ob.y1 + 5 + 8 * (k / 6)};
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
    LinearPlaces height{linear(MainViewItem::р7, p.DM14), left, sideLeft, from("р7"), to("р7")};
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

  // The view arrow of view B over the blade, pointing down at its face;
  // the section marks A at the cut's place, the strokes toward the part.
  const double arrowX = (a.x + b.x) / 2;
  pl.place(
      [&](int k, Footprint& f) {
        const double x = SwingAbout(arrowX, 8, k, 30);
        p.DM21 = {{x, ob.y1 + 3 + 4 * SwingLevel(k, 10)}, "0", {}};
        f = item(MainViewItem::ViewArrow);
        return true;
      },
      true, 60);
  pl.place(
      [&](int k, Footprint& f) {
        p.DM22 = {{V.cutX, V.cutTop + 14 + 4 * k}, "0", {}};
        f = item(MainViewItem::SectionMarkAbove);
        return true;
      },
      true, 60);
  pl.place(
      [&](int k, Footprint& f) {
        p.DM23 = {{V.cutX, 2 * V.axisFrom.y - V.cutTop - 14 - 4 * k}, "0", {}};
        f = item(MainViewItem::SectionMarkBelow);
        return true;
      },
      true, 60);

  out.box = sc.box;
  out.clean = pl.clean;
  return out;
}

}  // namespace virdal::layout
