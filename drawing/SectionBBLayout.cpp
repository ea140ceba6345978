// Section Б-Б of the fitted layout: drawn from the drill's model, its
// outline with the footprint pen, then each item at the first candidate
// place where it fits.

#include "drawing/FittedLayout.h"
#include "drawing/ViewLayouts.h"

#include <algorithm>
#include <cmath>

namespace virdal::layout {

SectionBBLayout LayOutSectionBB(const Sizes& s, double M, char sep, const SheetMeasure& m) {
  SectionBBLayout out;
  SectionBBPlacement& p = out.p;
  p.frame = {0, 0, M};
  p.fromModel = true;
  p.caption = "Б-Б (M" + ScaleText(M, sep) + ")";
  const SectionBBModel P = SectionBBModelOf(s, p.frame);
  const SectionTexts T = SectionModelTextsOf(s.р12, s.р13, sep);

  FootprintPen pen(m);
  DrawSectionBBModelOutline(pen, P);
  const Outline o = TracedOutline(pen, P.boundary);
  Scene sc;
  Begin(sc, o);
  Placer pl{sc};
  const Box ob = o.box;
  Point centre{};
  for (const Point& q : P.boundary) centre = Add(centre, Mul(q, 1.0 / std::max<std::size_t>(P.boundary.size(), 1)));
  auto draw = [&](SectionBBItem i) { return [&, i](Pen& q) { DrawSectionBBModelItem(q, i, P, T, p); }; };
  auto item = [&](SectionBBItem i) { return pen.Trace(draw(i)); };

  // The aligned dimension of the land, on its outer side.
  {
    const Point e = Sub(P.landTo, P.landFrom);
    const double l = Len(e);
    Point n = l > 0 ? Point{-e.y / l, e.x / l} : Point{-1, 0};
    const Point mid = Mul(Add(P.landFrom, P.landTo), 0.5);
    if (CrossZ(e, Sub(centre, P.landFrom)) > 0) n = Mul(n, -1);  // away from the section
    p.DB2 = Add(mid, Mul(n, kFirstLine));
    pl.place([&](int k, Footprint& f) {
      p.DB2 = Add(mid, Mul(n, kFirstLine + kLineStep * k));
      f = item(SectionBBItem::р13);
      return true;
    });
  }
  // The angle р12 between the face and the flank, where the two lines
  // cross: its arc past the section's far end first (no line of it crosses
  // the land's dimension), else on the near side, beyond the lip's edge.
  {
    const Point r = Sub(P.faceTo, P.faceFrom), v = Sub(P.flankTo, P.flankFrom);
    const double den = CrossZ(r, v);
    Point vertex = P.faceFrom;
    if (std::abs(den) > 1e-12) vertex = Add(P.faceFrom, Mul(r, CrossZ(Sub(P.flankFrom, P.faceFrom), v) / den));
    const Point d1 = Sub(P.faceTo, vertex), d2 = Sub(P.flankTo, vertex);
    Point bis = Add(Mul(d1, 1 / std::max(Len(d1), 1e-12)), Mul(d2, 1 / std::max(Len(d2), 1e-12)));
    const double bl = Len(bis);
    bis = bl > 1e-12 ? Mul(bis, 1 / bl) : Point{1, 0};
    double reach = 0;
    for (const Point& q : P.boundary) reach = std::max(reach, Len(Sub(q, vertex)));
    p.DB1 = Add(vertex, Mul(bis, reach + 8));
    pl.place(
        [&](int k, Footprint& f) {
          const bool beyond = k % 2 == 0;
          const double rr = beyond ? reach + 8 + 6 * (k / 2) : 10 + 6 * (k / 2);
          p.DB1 = Add(vertex, Mul(bis, beyond ? rr : -rr));
          f = item(SectionBBItem::Angle);
          return true;
        },
        false, 40);
  }
  // The roughness mark of the flank on a leader below the section.
  PlaceSurfaceMark(pl, pen, draw(SectionBBItem::Roughness), {{P.roughnessAt, "0"}}, false, false, ob, p.PB3);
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
