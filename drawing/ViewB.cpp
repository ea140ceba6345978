// View B: the left end of the drill up to a wavy break line, with its axis,
// the angle of the left end, the diameter р1, caption and blocks; the classic
// placement (10:1 at 700, 250).

#include "NumberText.h"
#include "SheetLayout.h"
#include "Stages.h"

namespace virdal {

ViewBPlacement ClassicViewB(const Sizes& s) {
  using namespace sheet;
  ViewBPlacement p;
  p.frame = {SheetX0 + ViewBX0, SheetY0 + ViewBY0, M10};
  const double X0 = p.frame.X0, Y0 = p.frame.Y0, M = p.frame.M;
  const double р1 = s.р1, р2 = s.р2, р3 = s.р3, р5 = s.р5, р6 = s.р6;
  const double HB = р5 / 2 - р6;
  const double LB = р2 - р3;
  p.PV12 = {X0 - M * (р2 + 5), Y0 - M * 5};
  p.PV13 = {X0 + M * (р3 / 3 + 5), Y0 + M * (р5 / 2 + 5)};
  p.PV24 = {X0 - M * (р2 - р2 / 4), Y0 + M * р2 / 7};
  p.PV26 = {X0 - M * (р2 + р2 / 8), Y0};
  p.PV27 = {X0 - M * (р6 + LB / 2), Y0 + M * (HB + 2 * р1)};
  p.caption = "B (M10:1)";  // Latin B and M
  p.PV28 = {{X0 - M * (р2 - р2 / 3), Y0 + M * р2 / 3}, "0", {}};
  p.PV29 = {{X0 - M * (р2 + р2 / 4), Y0 - M * р2 / 4}, "0", {}};
  p.PV30 = {{X0 - M * (LB + LB / 8 + р6 - р2 / 7), Y0 + M * HB}, "0", {}};
  p.PV31 = {{X0 + M * (HB - р2 + р2 / 10), Y0 + M * (HB + р2 / 13.5)}, "45", {}};
  return p;
}

ViewBPoints ViewBPointsOf(const Sizes& s, const ViewFrame& f) {
  const double X0 = f.X0, Y0 = f.Y0, M = f.M;
  const double р2 = s.р2, р3 = s.р3, р5 = s.р5, р6 = s.р6, р7 = s.р7;
  const double HB = р5 / 2 - р6;  // half-height of the long horizontal line
  const double LB = р2 - р3;      // length of its first segment
  ViewBPoints p;
  p.PV1 = {X0, Y0};
  p.PV2 = {X0, Y0 + M * р5 / 2};
  p.PV3 = {X0 + M * р3 / 3, Y0 + M * р5 / 2};
  p.PV4 = {X0 - M * р6, Y0 + M * HB};
  p.PV5 = {X0 - M * р6, Y0};
  p.PV6 = {X0 - M * (LB + р6), Y0 + M * HB};
  p.PV7 = {X0 - M * (LB + р6), Y0};
  p.PV8 = {X0 - M * (LB + LB / 8 + р6), Y0 + M * HB};
  p.PV9 = {X0 + M * (HB - р2), Y0 + M * HB};
  p.PV10 = {X0 - M * р2, Y0 + M * р7 / 2};
  p.PV11 = {X0 - M * р2, Y0};
  p.PV14 = {X0 - M * (LB + LB / 8 + р6), Y0 + M * (HB - р7 / 2)};
  p.PV15 = {X0 + M * (HB - р2), Y0 + M * (HB - р7 / 2)};
  p.PV16 = {X0 - M * (р2 + р7), Y0};
  p.PV17 = {X0 + M * (р3 / 3 + р7), Y0};
  p.PV18 = {X0 + M * (р3 / 3 - р7), Y0 + M * р5 / 4};
  p.PV19 = {X0 + M * р3 / 3, Y0};
  p.PV20 = {X0 + M * (р3 / 3 + р7), Y0 - M * р5 / 4};
  p.PV21 = {X0 + M * р3 / 3, Y0 - M * р5 / 2};
  p.PV22 = {X0 + M * (р3 / 3 + р7), Y0 + M * (р5 / 2 + р7)};
  p.PV23 = {X0 + M * (р3 / 3 + р7), Y0 - M * (р5 / 2 + р7)};
  p.PV25 = {X0 + M * (HB - р2), Y0 - M * HB};
  return p;
}

ViewBTexts ViewBTextsOf(const Sizes& s, char sep) {
  return {PlainNumberText(s.р10 / 2, sep) + "%%d%%p20",
          "%%c" + PlainNumberText(s.р1, sep) + "{}{\\H0.71x;\\C3;\\S ^-0.003;}"};
}

void WriteViewB(ScriptWriter& w, const Sizes& s, const ViewBPlacement& pl) {
  const ViewBPoints p = ViewBPointsOf(s, pl.frame);
  const ViewBTexts t = ViewBTextsOf(s, w.separator());
  w.Layer("Osnovnie");
  w.Line({p.PV1, p.PV2, p.PV3});
  w.Line({p.PV2, p.PV4, p.PV5});
  w.Line({p.PV4, p.PV6, p.PV7});
  w.Line({p.PV6, p.PV8, p.PV9});
  w.Line({p.PV9, p.PV10}).Handle("a04");
  w.Line({p.PV10, p.PV11});
  // Window from lower left to upper right, mirror line along the axis, the
  // originals kept; the two lines after it stay on the upper half only.
  w.Answer("_.mirror").At(pl.PV12).At(pl.PV13).Enter().At(p.PV11).At(p.PV1).Enter();
  w.Line({p.PV8, p.PV14, p.PV15, p.PV11});
  w.Line({p.PV9, p.PV15});
  w.Layer("Osevie");
  w.Line({p.PV16, p.PV17}).Handle("a05");
  w.Layer("Vspomogatelnie");
  // Break line: fit points, the empty answer, then start and end tangents.
  w.Answer("_.spline").At(p.PV3).At(p.PV18).At(p.PV19).At(p.PV20).At(p.PV21).Enter().At(p.PV22).At(p.PV23);
  w.Layer("Razmery");
  w.DimStyle();
  w.Answer("_.dimangular").Pick("a04", p.PV9).Pick("a05", p.PV11).Answer("_t").Answer(t.angle).At(pl.PV24);
  w.Answer("_.dimlinear").At(p.PV9).At(p.PV25).Answer("_t").Answer(t.р1).At(pl.PV26);
  w.Layer("Text");
  w.Text(pl.PV27, "7", "0", pl.caption);
  WriteBlockMark(w, "b1", pl.PV28);
  WriteBlockMark(w, "b2", pl.PV29);
  WriteBlockMark(w, "sh0_4", pl.PV30);
  WriteBlockMark(w, "sh0_4", pl.PV31);
}

}  // namespace virdal
