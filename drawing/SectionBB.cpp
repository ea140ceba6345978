// Section Б-Б: an open four-segment outline closed by a spline, two
// repeated edges for the angle р12, the length р13, caption and block; the
// classic placement (20:1 at 470, 110).

#include "NumberText.h"
#include "SheetLayout.h"
#include "Stages.h"

namespace virdal {

SectionBBPlacement ClassicSectionBB(const Sizes& s) {
  using namespace sheet;
  SectionBBPlacement p;
  p.frame = {SheetX0 + SectBX0, SheetY0 + SectBY0, M20};
  const double X0 = p.frame.X0, Y0 = p.frame.Y0, M = p.frame.M;
  const double UB = M * s.р14;
  p.DB1 = {X0 - 3 * UB - 2.5 * UB, Y0 - 2 * UB};
  p.DB2 = {X0 + 4 * UB, Y0 - 4.5 * UB - 3 * UB};
  p.TB1 = {X0, Y0 + 4 * UB};
  p.caption = "Б-Б (M20:1)";  // Cyrillic Б, Latin M
  p.PB3 = {{X0 + 2 * UB, Y0 - 5 * UB}, "20", {}};
  return p;
}

SectionBBPoints SectionBBPointsOf(const Sizes& s, const ViewFrame& f) {
  const double X0 = f.X0, Y0 = f.Y0;
  const double UB = f.M * s.р14;  // the unit of every offset of the section
  SectionBBPoints p;
  p.PB0 = {X0, Y0};
  p.PB1 = {X0 + 5 * UB, Y0 - 3 * UB};
  p.PB2 = {X0 + 4 * UB, Y0 - 4.5 * UB};
  p.PB3 = {X0 + 2 * UB, Y0 - 5 * UB};
  p.PB4 = {X0 - 3 * UB, Y0 - 2 * UB};
  p.SB1 = {X0 - UB, Y0 - UB};
  p.SB2 = {X0 - 2 * UB, Y0 - UB};
  p.EB1 = {X0, Y0 + UB};
  p.EB2 = {X0 - 3 * UB, Y0 - 2 * UB - UB};
  return p;
}

SectionTexts SectionBBTextsOf(const Sizes& s, char sep) {
  return {PlainNumberText(s.р12, sep) + "%%d%%p1%%d",
          PlainNumberText(s.р13, sep) + "{}{\\H0.71x;\\C3;\\S ^-0.05;}"};
}

void DrawSectionBBOutline(Pen& pen, const SectionBBPoints& p) {
  pen.Layer("Osnovnie");
  pen.Line({p.PB0, p.PB1, p.PB2, p.PB3, p.PB4});
  pen.Layer("Vspomogatelnie");
  pen.Spline({p.PB0, p.SB1, p.SB2, p.PB4}, p.EB1, p.EB2);
  pen.Layer("Shtrichovka");
  pen.Line({p.PB0, p.PB1});
  pen.Name("a08");
  pen.Line({p.PB2, p.PB3});
  pen.Name("a09");
}

void DrawSectionBBItem(Pen& pen, SectionBBItem item, const SectionBBPoints& p, const SectionTexts& t,
                       const SectionBBPlacement& pl) {
  switch (item) {
    case SectionBBItem::Angle: return pen.Angular("a08", p.PB0, "a09", p.PB3, t.angle, pl.DB1);
    // The aligned dimension gets the same "_v" answer as the vertical one of
    // section A-A, sent as it stands.
    case SectionBBItem::р13: return pen.Aligned(p.PB1, p.PB2, true, t.р13, pl.DB2);
    case SectionBBItem::Caption: return pen.Text(pl.TB1, 7, 0, pl.caption);
    case SectionBBItem::Roughness: return DrawBlockMark(pen, "sh0_8", pl.PB3);
  }
}

void WriteSectionBB(Pen& pen, char sep, const Sizes& s, const SectionBBPlacement& pl) {
  const SectionBBPoints p = SectionBBPointsOf(s, pl.frame);
  const SectionTexts t = SectionBBTextsOf(s, sep);
  DrawSectionBBOutline(pen, p);
  pen.Layer("Razmery");
  DrawSectionBBItem(pen, SectionBBItem::Angle, p, t, pl);
  DrawSectionBBItem(pen, SectionBBItem::р13, p, t, pl);
  pen.Layer("Text");
  DrawSectionBBItem(pen, SectionBBItem::Caption, p, t, pl);
  DrawSectionBBItem(pen, SectionBBItem::Roughness, p, t, pl);
}

}  // namespace virdal
