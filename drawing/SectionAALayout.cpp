// Section A-A of the fitted layout: drawn from the drill's model, its
// outline with the footprint pen, then each item at the first candidate
// place where it fits.

#include "drawing/FittedLayout.h"
#include "drawing/ViewLayouts.h"

#include <algorithm>
#include <cmath>

namespace virdal::layout {

SectionAALayout LayOutSectionAA(const Sizes& s, double M, char sep, const SheetMeasure& m) {
  SectionAALayout out;
  SectionAAPlacement& p = out.p;
  p.frame = {0, 0, M};
  p.fromModel = true;
  p.caption = "A-A (M" + ScaleText(M, sep) + ")";
  const SectionAAModel P = SectionAAModelOf(s, p.frame);
  const SectionTexts T = SectionModelTextsOf(s.р11, s.р13, sep);

  FootprintPen pen(m);
  DrawSectionAAModelOutline(pen, P);
  const Outline o = TracedOutline(pen, P.outline);
  Scene sc;
  Begin(sc, o);
  Placer pl{sc};
  const Box ob = o.box;
  auto item = [&](SectionAAItem i) { return pen.Trace([&](Pen& q) { DrawSectionAAModelItem(q, i, P, T, p); }); };

  Rows left(false);
  p.DA2 = PlaceLinear(
      pl,
      [&](Point loc) {
        p.DA2 = loc;
        return item(SectionAAItem::р13);
      },
      left, {LinearSide::Left, ob.x0}, P.landFrom, P.landTo);
  {
    // The arc above the section, between the vertical centre line and the
    // relieved side's extension (the angle р11 opens upwards between them).
    const Point a = P.sideFrom, b = P.sideTo;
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
