// Section Б-Б of the fitted layout: its outline drawn with the footprint pen,
// then each item at the first candidate place where it fits.

#include "FittedLayout.h"
#include "ViewLayouts.h"

#include <algorithm>
#include <cmath>

namespace virdal::layout {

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
        const double x = SwingAbout((ob.x0 + ob.x1) / 2 - pb.width() / 2, -20, k);
        p.TB1 = {x, ob.y1 + 5 + 3 * (k / 3)};
        f = item(SectionBBItem::Caption);
        return true;
      },
      false, 90);
  out.box = sc.box;
  out.clean = pl.clean;
  return out;
}

}  // namespace virdal::layout
