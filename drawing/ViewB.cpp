// View B: the left end of the drill up to a wavy break line, with its axis,
// the angle of the left end, the diameter р1, caption and blocks; the classic
// placement (10:1 at 700, 250).

#include "NumberText.h"
#include "SheetLayout.h"
#include "Stages.h"

namespace virdal {

// Draws view B of the drill at a fixed place and scale. ClassicViewB sets the frame and the
// annotation places, ViewBPointsOf turns the same sizes into contour points in that frame, and
// WriteViewB draws the contour first and the annotations after it. That order matters, because the
// angle dimension refers to lines by the names a04 and a05 that DrawViewBOutline gives them. Layer
// and dimension style are state of the pen, so each drawing call relies on the last ones set.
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
  // On the upper horizontal edge, р2/7 to the right of PV8.
  p.PV30 = {{X0 - M * (LB + LB / 8 + р6 - р2 / 7), Y0 + M * HB}, "0", {}};
  p.PV31 = {{X0 + M * (HB - р2 + р2 / 10), Y0 + M * (HB + р2 / 13.5)}, "45", {}};
  return p;
}

// Sizes are multiplied by M and offset from the frame's origin, which lies on the axis; the
// drill's left end is at X0 - M * р2.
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
  // PV9 stands as far right of PV11 as it is above it: with р5 = 10, р6 = 1 and р2 = 20, HB is 4,
  // so PV9 is at (-16, 4) and PV11 at (-20, 0) before scaling.
  p.PV9 = {X0 + M * (HB - р2), Y0 + M * HB};
  p.PV10 = {X0 - M * р2, Y0 + M * р7 / 2};
  p.PV11 = {X0 - M * р2, Y0};
  p.PV14 = {X0 - M * (LB + LB / 8 + р6), Y0 + M * (HB - р7 / 2)};
  // Lowered by р7 / 2 like PV14, which makes PV15 to PV11 parallel to PV9 to PV10.
  p.PV15 = {X0 + M * (HB - р2), Y0 + M * (HB - р7 / 2)};
  p.PV16 = {X0 - M * (р2 + р7), Y0};
  p.PV17 = {X0 + M * (р3 / 3 + р7), Y0};
  // The wave swings р7 to the left here and р7 to the right at PV20, crossing the axis at PV19.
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
  // %%d, %%p and %%c are AutoCAD's codes for the degree, plus-minus and diameter signs; \S stacks
  // the tolerance.
  return {PlainNumberText(s.р10 / 2, sep) + "%%d%%p20",
          "%%c" + PlainNumberText(s.р1, sep) + "{}{\\H0.71x;\\C3;\\S ^-0.003;}"};
}

void DrawViewBOutline(Pen& pen, const ViewBPoints& p, Point windowFrom, Point windowTo) {
  pen.Layer("Osnovnie");
  pen.Line({p.PV1, p.PV2, p.PV3});
  pen.Line({p.PV2, p.PV4, p.PV5});
  pen.Line({p.PV4, p.PV6, p.PV7});
  pen.Line({p.PV6, p.PV8, p.PV9});
  pen.Line({p.PV9, p.PV10});
  // Names the slanted line just drawn, so it must come before the next Line call.
  pen.Name("a04");
  pen.Line({p.PV10, p.PV11});
  // Window from lower left to upper right, mirror line along the axis; the
  // two lines after it stay on the upper half only.
  pen.Mirror(windowFrom, windowTo, p.PV11, p.PV1);
  pen.Line({p.PV8, p.PV14, p.PV15, p.PV11});
  pen.Line({p.PV9, p.PV15});
  pen.Layer("Osevie");
  pen.Line({p.PV16, p.PV17});
  pen.Name("a05");
  pen.Layer("Vspomogatelnie");
  // The break line.
  pen.Spline({p.PV3, p.PV18, p.PV19, p.PV20, p.PV21}, p.PV22, p.PV23);
}

// Sets no layer or style itself; the caller does so first.
void DrawViewBItem(Pen& pen, ViewBItem item, const ViewBPoints& p, const ViewBTexts& t, const ViewBPlacement& pl) {
  switch (item) {
    case ViewBItem::Angle: return pen.Angular("a04", p.PV9, "a05", p.PV11, t.angle, pl.PV24);
    case ViewBItem::р1: return pen.Linear(p.PV9, p.PV25, DimDirection::Vertical, false, t.р1, pl.PV26);
    case ViewBItem::Caption: return pen.Text(pl.PV27, 7, 0, pl.caption);
    case ViewBItem::SectionMarkAbove: return DrawBlockMark(pen, "b1", pl.PV28);
    case ViewBItem::SectionMarkBelow: return DrawBlockMark(pen, "b2", pl.PV29);
    case ViewBItem::RoughnessLine: return DrawBlockMark(pen, "sh0_4", pl.PV30);
    case ViewBItem::RoughnessFace: return DrawBlockMark(pen, "sh0_4", pl.PV31);
  }
}

void WriteViewB(Pen& pen, char sep, const Sizes& s, const ViewBPlacement& pl) {
  const ViewBPoints p = ViewBPointsOf(s, pl.frame);
  const ViewBTexts t = ViewBTextsOf(s, sep);
  DrawViewBOutline(pen, p, pl.PV12, pl.PV13);
  pen.Layer("Razmery");
  pen.DimStyle("Den_stil");
  DrawViewBItem(pen, ViewBItem::Angle, p, t, pl);
  DrawViewBItem(pen, ViewBItem::р1, p, t, pl);
  pen.Layer("Text");
  for (ViewBItem item : {ViewBItem::Caption, ViewBItem::SectionMarkAbove, ViewBItem::SectionMarkBelow,
                         ViewBItem::RoughnessLine, ViewBItem::RoughnessFace})
    DrawViewBItem(pen, item, p, t, pl);
}

}  // namespace virdal
