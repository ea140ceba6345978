// Section A-A: a six-sided cross-section inside an auxiliary circle, its
// centre lines, the angle р11 and the length р13, and the caption; the
// classic placement (20:1 at 200, 80).

#include "NumberText.h"
#include "SheetLayout.h"
#include "Stages.h"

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

void WriteSectionAA(Pen& pen, char sep, const Sizes& s, const SectionAAPlacement& pl) {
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
