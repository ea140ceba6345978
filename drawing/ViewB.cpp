// View B, 10:1: the left end of the drill up to a wavy break line, with its
// axis, the angle of the left end, the diameter р1, caption and blocks.

#include "SheetLayout.h"
#include "Stages.h"

namespace virdal {

void WriteViewB(ScriptWriter& w, const Sizes& s) {
  using namespace sheet;
  const double X0 = SheetX0 + ViewBX0, Y0 = SheetY0 + ViewBY0, M = M10;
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
  const Point PV12{X0 - M * (р2 + 5), Y0 - M * 5};
  const Point PV13{X0 + M * (р3 / 3 + 5), Y0 + M * (р5 / 2 + 5)};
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
  const Point PV24{X0 - M * (р2 - р2 / 4), Y0 + M * р2 / 7};
  const Point PV25{X0 + M * (HB - р2), Y0 - M * HB};
  const Point PV26{X0 - M * (р2 + р2 / 8), Y0};
  const Point PV27{X0 - M * (р6 + LB / 2), Y0 + M * (HB + 2 * р1)};
  const Point PV28{X0 - M * (р2 - р2 / 3), Y0 + M * р2 / 3};
  const Point PV29{X0 - M * (р2 + р2 / 4), Y0 - M * р2 / 4};
  const Point PV30{X0 - M * (LB + LB / 8 + р6 - р2 / 7), Y0 + M * HB};
  const Point PV31{X0 + M * (HB - р2 + р2 / 10), Y0 + M * (HB + р2 / 13.5)};

  w.Layer("Osnovnie");
  w.Line({PV1, PV2, PV3});
  w.Line({PV2, PV4, PV5});
  w.Line({PV4, PV6, PV7});
  w.Line({PV6, PV8, PV9});
  w.Line({PV9, PV10}).Handle("a04");
  w.Line({PV10, PV11});
  // Window from lower left to upper right, mirror line along the axis, the
  // originals kept; the two lines after it stay on the upper half only.
  w.Answer("_.mirror").At(PV12).At(PV13).Enter().At(PV11).At(PV1).Enter();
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
  w.Plain(s.р10 / 2).Answer("%%d%%p20").At(PV24);
  w.Answer("_.dimlinear").At(PV9).At(PV25).Answer("_t");
  w.Raw("%%c").Plain(р1).Answer("{}{\\H0.71x;\\C3;\\S ^-0.003;}").At(PV26);
  w.Layer("Text");
  w.Text(PV27, "7", "0", "B (M10:1)");  // Latin B and M
  w.Insert("b1", PV28, "0");
  w.Insert("b2", PV29, "0");
  w.Insert("sh0_4", PV30, "0");
  w.Insert("sh0_4", PV31, "45");
}

}  // namespace virdal
