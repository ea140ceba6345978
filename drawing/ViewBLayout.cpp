// View B of the fitted layout: its outline drawn with the footprint pen,
// then each item at the first candidate place where it fits.

#include "FittedLayout.h"
#include "ViewLayouts.h"

#include <algorithm>
#include <cmath>

namespace virdal::layout {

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
        const double x = SwingAbout(sectionX, 8, k, 30);
        p.PV28 = {{x, ob.y1 + 14 + 4 * SwingLevel(k, 10)}, "0", {}};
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
        const double x = SwingAbout((ob.x0 + ob.x1) / 2 - pb.width() / 2, -20, k);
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

}  // namespace virdal::layout
