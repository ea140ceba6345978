// Section A-A of the fitted layout: its outline drawn with the footprint pen,
// then each item at the first candidate place where it fits.

#include "FittedLayout.h"
#include "ViewLayouts.h"

#include <algorithm>
#include <cmath>

namespace virdal::layout {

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
        const double x = SwingAbout(-pb.width() / 2, -20, k);
        p.TA1 = {x, ob.y1 + 5 + 3 * (k / 3)};
        f = item(SectionAAItem::Caption);
        return true;
      },
      false, 90);
  out.box = sc.box;
  out.clean = pl.clean;
  return out;
}

}  // namespace virdal::layout
