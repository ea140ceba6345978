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

void WriteSectionBB(ScriptWriter& w, const Sizes& s, const SectionBBPlacement& pl) {
  const SectionBBPoints p = SectionBBPointsOf(s, pl.frame);
  const SectionTexts t = SectionBBTextsOf(s, w.separator());
  w.Layer("Osnovnie");
  w.Line({p.PB0, p.PB1, p.PB2, p.PB3, p.PB4});
  w.Layer("Vspomogatelnie");
  w.Answer("_.spline").At(p.PB0).At(p.SB1).At(p.SB2).At(p.PB4).Enter().At(p.EB1).At(p.EB2);
  w.Layer("Shtrichovka");
  w.Line({p.PB0, p.PB1}).Handle("a08");
  w.Line({p.PB2, p.PB3}).Handle("a09");
  w.Layer("Razmery");
  w.Answer("_.dimangular").Pick("a08", p.PB0).Pick("a09", p.PB3).Answer("_t").Answer(t.angle).At(pl.DB1);
  // The aligned dimension gets the same "_v" answer as the vertical one of
  // section A-A, sent as it stands.
  w.Answer("_.dimaligned").At(p.PB1).At(p.PB2).Answer("_v").Answer("_t").Answer(t.р13).At(pl.DB2);
  w.Layer("Text");
  w.Text(pl.TB1, "7", "0", pl.caption);
  WriteBlockMark(w, "sh0_8", pl.PB3);
}

}  // namespace virdal
