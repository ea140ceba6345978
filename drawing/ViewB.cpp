// View B: the left end of the drill up to a wavy break line, with its
// axis, the angle of the left end, the diameter р1, caption and blocks.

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

void WriteViewB(ScriptWriter& w, const Sizes& s, const ViewBPlacement& p) {
  const double X0 = p.frame.X0, Y0 = p.frame.Y0, M = p.frame.M;
  const double р1 = s.р1, р2 = s.р2, р3 = s.р3, р5 = s.р5, р6 = s.р6, р7 = s.р7;
  const double HB = р5 / 2 - р6;  // half-height of the long horizontal line
  const double LB = р2 - р3;      // length of its first segment

  const Point PV1{X0, Y0};
  const Point PV2{X0, Y0 + M * р5 / 2};
  const Point PV3{X0 + M * р3 / 3, Y0 + M * р5 / 2};
  const Point PV4{X0 - M * р6, Y0 + M * HB};
  const Point PV5{X0 - M * р6, Y0};
  const Point PV6{X0 - M * (LB + р6), Y0 + M * HB};
  const Point PV7{X0 - M * (LB + р6), Y0};
  const Point PV8{X0 - M * (LB + LB / 8 + р6), Y0 + M * HB};
  const Point PV9{X0 + M * (HB - р2), Y0 + M * HB};
  const Point PV10{X0 - M * р2, Y0 + M * р7 / 2};
  const Point PV11{X0 - M * р2, Y0};
  const Point PV14{X0 - M * (LB + LB / 8 + р6), Y0 + M * (HB - р7 / 2)};
  const Point PV15{X0 + M * (HB - р2), Y0 + M * (HB - р7 / 2)};
  const Point PV16{X0 - M * (р2 + р7), Y0};
  const Point PV17{X0 + M * (р3 / 3 + р7), Y0};
  const Point PV18{X0 + M * (р3 / 3 - р7), Y0 + M * р5 / 4};
  const Point PV19{X0 + M * р3 / 3, Y0};
  const Point PV20{X0 + M * (р3 / 3 + р7), Y0 - M * р5 / 4};
  const Point PV21{X0 + M * р3 / 3, Y0 - M * р5 / 2};
  const Point PV22{X0 + M * (р3 / 3 + р7), Y0 + M * (р5 / 2 + р7)};
  const Point PV23{X0 + M * (р3 / 3 + р7), Y0 - M * (р5 / 2 + р7)};
  const Point PV25{X0 + M * (HB - р2), Y0 - M * HB};

  w.Layer("Osnovnie");
  w.Line({PV1, PV2, PV3});
  w.Line({PV2, PV4, PV5});
  w.Line({PV4, PV6, PV7});
  w.Line({PV6, PV8, PV9});
  w.Line({PV9, PV10}).Handle("a04");
  w.Line({PV10, PV11});
  // Window from lower left to upper right, mirror line along the axis, the
  // originals kept; the two lines after it stay on the upper half only.
  w.Answer("_.mirror").At(p.PV12).At(p.PV13).Enter().At(PV11).At(PV1).Enter();
  w.Line({PV8, PV14, PV15, PV11});
  w.Line({PV9, PV15});
  w.Layer("Osevie");
  w.Line({PV16, PV17}).Handle("a05");
  w.Layer("Vspomogatelnie");
  // Break line: fit points, the empty answer, then start and end tangents.
  w.Answer("_.spline").At(PV3).At(PV18).At(PV19).At(PV20).At(PV21).Enter().At(PV22).At(PV23);
  w.Layer("Razmery");
  w.DimStyle();
  w.Answer("_.dimangular").Pick("a04", PV9).Pick("a05", PV11).Answer("_t");
  w.Plain(s.р10 / 2).Answer("%%d%%p20").At(p.PV24);
  w.Answer("_.dimlinear").At(PV9).At(PV25).Answer("_t");
  w.Raw("%%c").Plain(р1).Answer("{}{\\H0.71x;\\C3;\\S ^-0.003;}").At(p.PV26);
  w.Layer("Text");
  w.Text(p.PV27, "7", "0", p.caption);
  WriteBlockMark(w, "b1", p.PV28);
  WriteBlockMark(w, "b2", p.PV29);
  WriteBlockMark(w, "sh0_4", p.PV30);
  WriteBlockMark(w, "sh0_4", p.PV31);
}

}  // namespace virdal
