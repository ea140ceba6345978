// View B of the fitted layout: its outline drawn with the footprint pen,
// then each item at the first candidate place where it fits.

#include "drawing/FittedLayout.h"
#include "drawing/ViewLayouts.h"

#include <algorithm>
#include <cmath>

namespace virdal::layout {

ViewBLayout LayOutViewB(const Sizes& s, double M, char sep, const SheetMeasure& m) {
  ViewBLayout out;
  ViewBPlacement& p = out.p;
  p.frame = {0, 0, M};
  p.caption = "B (M" + ScaleText(M, sep) + ")";
  p.fromModel = true;
  const ModelView V = ViewBModelOf(s, p.frame);
  const ViewBTexts T = ViewBModelTextsOf(s, sep);

  FootprintPen pen(m);
  DrawModelOutline(pen, V, "a04", "a06", "a05");
  // The part: the contour, closed by the break line.
  std::vector<Point> body;
  for (const geometry::Segment& seg : V.outline)
    if (!seg.isBreak) body.push_back({seg.from.x, seg.from.y});
  const Outline o = TracedOutline(pen, std::move(body));

  Scene sc;
  Begin(sc, o);
  Placer pl{sc};
  const Box ob = o.box;
  auto draw = [&](ViewBItem i) { return [&, i](Pen& q) { DrawViewBModelItem(q, i, V, T, p); }; };
  auto item = [&](ViewBItem i) { return pen.Trace(draw(i)); };

  // The diameter left of the view, and the angle of the left end between
  // the axis and the face's extension.
  {
    Rows left(false);
    const Point a = V.faceFrom, b = V.faceTo;
    const double t = (b.x != a.x) ? (b.y - a.y) / (b.x - a.x) : 0;
    auto lineAt = [&](double x) { return a.y + t * (x - a.x); };
    LinearPlaces diameter{[&](Point loc) {
                            p.PV26 = loc;
                            return item(ViewBItem::р1);
                          },
                          left, {LinearSide::Left, ob.x0}, Point{V.dimension("р1")->p1.x, V.dimension("р1")->p1.y},
                          Point{V.dimension("р1")->p2.x, V.dimension("р1")->p2.y}};
    p.PV24 = {ob.x0 - 10, lineAt(ob.x0 - 10) / 2};
    auto angle = [&](int k, Footprint& f) {
      const double x = ob.x0 - 6 - 6 * k;
      p.PV24 = {x, lineAt(x) / 2};
      f = item(ViewBItem::Angle);
      return true;
    };
    p.PV26 = PlaceLinearWith(pl, diameter, left, angle, 30);
  }

  // Roughness marks: on the neck, and on the upper lip turned with it.
  {
    std::vector<SurfaceSpot> line, face;
    const Point c0 = V.cylinderFrom, c1 = V.cylinderTo;
    const double lineX = (c0.x + c1.x) / 2;
    for (int k = 0; k < 9; ++k) {
      const double x = lineX + (k % 2 ? 1 : -1) * 6 * ((k + 1) / 2);
      if (x >= c0.x + 0.5 && x <= c1.x - 0.5) line.push_back({{x, c0.y}, "0"});
    }
    if (line.empty()) line.push_back({{lineX, c0.y}, "0"});
    const std::string faceAngle = WholeDegrees(Angle(Sub(V.faceTo, V.faceFrom)));
    for (double t : {0.5, 0.35, 0.65, 0.2, 0.8})
      face.push_back({Add(V.faceFrom, Mul(Sub(V.faceTo, V.faceFrom), t)), faceAngle});
    PlaceSurfaceMark(pl, pen, draw(ViewBItem::RoughnessLine), line, true, true, ob, p.PV30);
    PlaceSurfaceMark(pl, pen, draw(ViewBItem::RoughnessFace), face, true, true, ob, p.PV31);
  }

  // Section marks Б at the ends of the section's plane, outside the part,
  // the strokes along the plane toward it.
  {
    const Point at = V.planeAt, dir = V.planeDirection;
    // Where the plane's line leaves the contour on either side of `at`.
    double tIn = 0, tOut = 0;
    for (const geometry::Segment& seg : V.outline) {
      const Point a{seg.from.x, seg.from.y}, e{seg.to.x, seg.to.y};
      const Point r = Sub(e, a);
      const double den = CrossZ(dir, r);
      if (std::abs(den) < 1e-12 * (Len(r) + 1e-300)) continue;
      const double t = CrossZ(Sub(a, at), r) / den, u = CrossZ(Sub(a, at), dir) / den;
      if (u < -1e-9 || u > 1 + 1e-9) continue;
      tIn = std::min(tIn, t), tOut = std::max(tOut, t);
    }
    const double turn = Angle(dir) - 90;  // the blocks' strokes are upright
    const std::string rotation = NumberText(std::abs(turn) < 1e-12 ? 0.0 : turn);
    pl.place(
        [&](int k, Footprint& f) {
          p.PV29 = {Add(at, Mul(dir, tIn - 14 - 4 * k)), rotation, {}};
          f = item(ViewBItem::SectionMarkBelow);
          return true;
        },
        true, 40);
    pl.place(
        [&](int k, Footprint& f) {
          p.PV28 = {Add(at, Mul(dir, tOut + 14 + 4 * k)), rotation, {}};
          f = item(ViewBItem::SectionMarkAbove);
          return true;
        },
        true, 40);
  }

  // The caption above the view, over the middle of its outline.
  const Footprint probe = m.Text({0, 0}, 7, 0, p.caption);
  const Box pb = BoxOf(probe);
  pl.place(
      [&](int k, Footprint& f) {
        const double x = SwingAbout((ob.x0 + ob.x1) / 2 - pb.width() / 2, -20, k);
        p.PV27 = {x, ob.y1 + 5 + 3 * (k / 3)};
        f = item(ViewBItem::Caption);
        return true;
      },
      false, 90);

  out.box = sc.box;
  out.clean = pl.clean;
  return out;
}

}  // namespace virdal::layout
