// Section Б-Б: an open four-segment outline closed by a spline, two
// repeated edges for the angle р12, the length р13, caption and block.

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

void WriteSectionBB(ScriptWriter& w, const Sizes& s, const SectionBBPlacement& p) {
  const double X0 = p.frame.X0, Y0 = p.frame.Y0, M = p.frame.M;
  const double UB = M * s.р14;  // the unit of every offset of the section

  const Point PB0{X0, Y0};
  const Point PB1{X0 + 5 * UB, Y0 - 3 * UB};
  const Point PB2{X0 + 4 * UB, Y0 - 4.5 * UB};
  const Point PB3{X0 + 2 * UB, Y0 - 5 * UB};
  const Point PB4{X0 - 3 * UB, Y0 - 2 * UB};
  const Point SB1{X0 - UB, Y0 - UB};
  const Point SB2{X0 - 2 * UB, Y0 - UB};
  const Point EB1{X0, Y0 + UB};
  const Point EB2{X0 - 3 * UB, Y0 - 2 * UB - UB};

  w.Layer("Osnovnie");
  w.Line({PB0, PB1, PB2, PB3, PB4});
  w.Layer("Vspomogatelnie");
  w.Answer("_.spline").At(PB0).At(SB1).At(SB2).At(PB4).Enter().At(EB1).At(EB2);
  w.Layer("Shtrichovka");
  w.Line({PB0, PB1}).Handle("a08");
  w.Line({PB2, PB3}).Handle("a09");
  w.Layer("Razmery");
  w.Answer("_.dimangular").Pick("a08", PB0).Pick("a09", PB3).Answer("_t");
  w.Plain(s.р12).Answer("%%d%%p1%%d").At(p.DB1);
  // The aligned dimension gets the same "_v" answer as the vertical one of
  // section A-A, sent as it stands.
  w.Answer("_.dimaligned").At(PB1).At(PB2).Answer("_v").Answer("_t");
  w.Plain(s.р13).Answer("{}{\\H0.71x;\\C3;\\S ^-0.05;}").At(p.DB2);
  w.Layer("Text");
  w.Text(p.TB1, "7", "0", p.caption);
  WriteBlockMark(w, "sh0_8", p.PB3);
}

}  // namespace virdal
