// Main view of the fitted layout: its outline drawn with the footprint pen,
// then each item at the first candidate place where it fits.

#include "FittedLayout.h"
#include "ViewLayouts.h"

#include <algorithm>
#include <cmath>

namespace virdal::layout {

namespace {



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

}  // namespace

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
        const double x = SwingAbout(arrowX, 8, k, 30);
        p.DM21 = {{x, ob.y1 + 3 + 4 * SwingLevel(k, 10)}, "0", {}};
        f = item(MainViewItem::ViewArrow);
        return true;
      },
      true, 60);
  const double sectionX = -M * (s.р4 - s.р3 / 4 - s.р3 / 3);
  pl.place(
      [&](int k, Footprint& f) {
        const double x = SwingAbout(sectionX, 8, k, 30);
        p.DM22 = {{x, ob.y1 + 14 + 4 * SwingLevel(k, 10)}, "0", {}};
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

}  // namespace virdal::layout
