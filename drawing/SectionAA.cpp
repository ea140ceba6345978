// Section A-A: a six-sided cross-section inside an auxiliary circle, its
// centre lines, the angle р11 and the length р13, and the caption; the
// classic placement (20:1 at 200, 80).

#include "drawing/DrillGeometry.h"
#include "sizing/NumberText.h"
#include "drawing/SectionHatch.h"
#include "drawing/SheetLayout.h"
#include "drawing/Stages.h"

#include <algorithm>
#include <cmath>

namespace virdal {

namespace {
// The section's radius: twice the half-height р5/2 - р6 drawn at half the
// section's scale (view B's scale in the classic layout: 2·10 = 20).
double SectionRadius(const Sizes& s, double M) {
  const double half = M / 2;
  return 2 * (half * s.р5 / 2 - half * s.р6);
}
}  // namespace

SectionAAPlacement ClassicSectionAA(const Sizes& s) {
  using namespace sheet;
  SectionAAPlacement p;
  p.frame = {SheetX0 + SectAX0, SheetY0 + SectAY0, M20};
  const double X0 = p.frame.X0, Y0 = p.frame.Y0, M = p.frame.M;
  const double р13 = s.р13;
  const double RA = SectionRadius(s, M);
  p.DA1 = {X0 - 8.5 * RA / 10, Y0 + RA / 2 + 3.5 * M * р13};
  p.DA2 = {X0 - 9.5 * RA / 10 - 3 * M * р13, Y0};
  p.TA1 = {X0, Y0 + RA / 2 + 5 * M * р13};
  p.caption = "A-A (M20:1)";  // Latin A and M
  return p;
}

SectionAAPoints SectionAAPointsOf(const Sizes& s, const ViewFrame& f) {
  const double X0 = f.X0, Y0 = f.Y0;
  const double RA = SectionRadius(s, f.M);
  SectionAAPoints p;
  p.RA = RA;
  p.CA0 = {X0, Y0};
  p.RA1 = {X0 + RA, Y0};
  p.PA1 = {X0 + 2 * RA / 3, Y0 + RA / 2};
  p.PA2 = {X0 - 8.5 * RA / 10, Y0 + RA / 2};
  p.PA3 = {X0 - 9.5 * RA / 10, Y0 + RA / 2 - RA / 5};
  p.PA4 = {X0 - 2 * RA / 3, Y0 - RA / 2};
  p.PA5 = {X0 + 8.5 * RA / 10, Y0 - RA / 2};
  p.PA6 = {X0 + 9.5 * RA / 10, Y0 - RA / 2 + RA / 5};
  p.HA1 = {X0 + RA + 3, Y0};
  p.HA2 = {X0 - RA - 3, Y0};
  p.VA1 = {X0, Y0 + RA + 3};
  p.VA2 = {X0, Y0 - RA - 3};
  return p;
}

SectionTexts SectionAATextsOf(const Sizes& s, char sep) {
  return {PlainNumberText(s.р11, sep) + "%%d%%p1%%d",
          PlainNumberText(s.р13, sep) + "{}{\\H0.71x;\\C3;\\S ^-0.05;}"};
}

void DrawSectionAAOutline(Pen& pen, const SectionAAPoints& p) {
  pen.Layer("Vspomogatelnie");
  pen.Circle(p.CA0, p.RA1);
  pen.Layer("Osnovnie");
  pen.Line({p.PA1, p.PA2, p.PA3, p.PA4, p.PA5, p.PA6}, true);
  pen.Layer("Shtrichovka");
  pen.Line({p.PA3, p.PA4});
  pen.Name("a06");
  pen.Layer("Osevie");
  pen.Line({p.HA1, p.HA2});
  pen.Line({p.VA1, p.VA2});
  pen.Name("a07");
}

void DrawSectionAAItem(Pen& pen, SectionAAItem item, const SectionAAPoints& p, const SectionTexts& t,
                       const SectionAAPlacement& pl) {
  switch (item) {
    case SectionAAItem::Angle: return pen.Angular("a06", p.PA3, "a07", p.VA2, t.angle, pl.DA1);
    case SectionAAItem::р13: return pen.Linear(p.PA2, p.PA3, DimDirection::Vertical, true, t.р13, pl.DA2);
    case SectionAAItem::Caption: return pen.Text(pl.TA1, 7, 0, pl.caption);
  }
}

// --- drawn from the model -------------------------------------------------

double PolygonArea(const std::vector<Point>& pts) {
  double a2 = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Point& a = pts[i];
    const Point& b = pts[(i + 1) % pts.size()];
    a2 += a.x * b.y - a.y * b.x;
  }
  return std::abs(a2) / 2;
}

SectionTexts SectionModelTextsOf(double angle, double land, char sep) {
  return {PlainNumberText(angle, sep) + "%%d%%p1%%d",
          PlainNumberText(land, sep) + "{}{\\H0.71x;\\C3;\\S ^" + PlainNumberText(-0.05, sep) + ";}"};
}

SectionAAModel SectionAAModelOf(const Sizes& s, const ViewFrame& f) {
  const geometry::DrillGeometry g = geometry::BuildDrillGeometry(s);
  const geometry::View& v = g.sectionAA;
  SectionAAModel p;
  for (const geometry::Segment& seg : v.outline.segments) p.outline.push_back(OnSheet(f, seg.from));
  p.hatchScale = SectionHatchScale(PolygonArea(p.outline));
  if (const geometry::Dimension* d = v.dimension("р11")) {
    p.sideFrom = OnSheet(f, d->p1);
    p.sideTo = OnSheet(f, d->p2);
  }
  if (const geometry::Dimension* d = v.dimension("р13")) {
    p.landFrom = OnSheet(f, d->p1);
    p.landTo = OnSheet(f, d->p2);
  }
  // The centre lines 3 mm beyond the outline.
  double x0 = f.X0, x1 = f.X0, y0 = f.Y0, y1 = f.Y0;
  for (const Point& q : p.outline) {
    x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
  }
  p.HA1 = {x1 + 3, f.Y0};
  p.HA2 = {x0 - 3, f.Y0};
  p.VA1 = {f.X0, y1 + 3};
  p.VA2 = {f.X0, y0 - 3};
  return p;
}

// The thin line first, so that the contour is drawn over it.
void DrawSectionAAModelOutline(Pen& pen, const SectionAAModel& p) {
  pen.Layer("Shtrichovka");
  // The relieved side once more as a line, for the angle to pick.
  pen.Line({p.sideFrom, p.sideTo});
  pen.Name("a06");
  pen.Layer("Osnovnie");
  pen.Polyline(p.outline, true);
  pen.Layer("Shtrichovka");
  pen.Hatch(kSectionHatchPattern, p.hatchScale, kSectionHatchAngle);
  pen.Layer("Osevie");
  pen.Line({p.HA1, p.HA2});
  pen.Line({p.VA1, p.VA2});
  pen.Name("a07");
}

void DrawSectionAAModelItem(Pen& pen, SectionAAItem item, const SectionAAModel& p, const SectionTexts& t,
                            const SectionAAPlacement& pl) {
  switch (item) {
    case SectionAAItem::Angle: return pen.Angular("a06", p.sideFrom, "a07", p.VA2, t.angle, pl.DA1);
    case SectionAAItem::р13:
      // A land written as 0 has no length to dimension: its origins meet.
      if (p.landFrom.x == p.landTo.x && p.landFrom.y == p.landTo.y) return;
      return pen.Linear(p.landFrom, p.landTo, DimDirection::Vertical, true, t.р13, pl.DA2);
    case SectionAAItem::Caption: return pen.Text(pl.TA1, 7, 0, pl.caption);
  }
}

void WriteSectionAA(Pen& pen, char sep, const Sizes& s, const SectionAAPlacement& pl) {
  if (pl.fromModel) {
    const SectionAAModel p = SectionAAModelOf(s, pl.frame);
    const SectionTexts t = SectionModelTextsOf(s.р11, s.р13, sep);
    DrawSectionAAModelOutline(pen, p);
    pen.Layer("Razmery");
    DrawSectionAAModelItem(pen, SectionAAItem::Angle, p, t, pl);
    DrawSectionAAModelItem(pen, SectionAAItem::р13, p, t, pl);
    pen.Layer("Text");
    DrawSectionAAModelItem(pen, SectionAAItem::Caption, p, t, pl);
    return;
  }
  const SectionAAPoints p = SectionAAPointsOf(s, pl.frame);
  const SectionTexts t = SectionAATextsOf(s, sep);
  DrawSectionAAOutline(pen, p);
  pen.Layer("Razmery");
  DrawSectionAAItem(pen, SectionAAItem::Angle, p, t, pl);
  DrawSectionAAItem(pen, SectionAAItem::р13, p, t, pl);
  pen.Layer("Text");
  DrawSectionAAItem(pen, SectionAAItem::Caption, p, t, pl);
}

}  // namespace virdal
