// View B of the program's own drawing, drawn from the drill's geometry: the
// blade's face from the tip to the break line, the lips, the neck and what
// of the shoulder the view reaches, with the angle of the lips and the
// width р1 measured on the model's features.

#include "sizing/NumberText.h"
#include "drawing/Stages.h"

#include <algorithm>
#include <cmath>

namespace virdal {

ModelView ViewBModelOf(const Sizes& s, const ViewFrame& f) {
  using geometry::Segment;
  const geometry::DrillGeometry g = geometry::BuildDrillGeometry(s);
  ModelView v = ModelViewOnSheet(g.viewB, f, g.shoulderAt);
  // The upper lip is the contour's first piece (from the tip on the axis).
  // (Not when the blade has no length: the contour then starts with its end.)
  if (!v.outline.empty() && v.outline[0].kind == Segment::Kind::Line && g.bladeLength > 0) {
    v.namedLine = 0;
    v.faceFrom = {v.outline[0].from.x, v.outline[0].from.y};
    v.faceTo = {v.outline[0].to.x, v.outline[0].to.y};
  }
  const double M = f.M, X = f.X0 - M * g.shoulderAt;
  v.cylinderFrom = {X + M * g.bladeLength, f.Y0 + M * g.neckRadius};
  v.cylinderTo = {X + M * std::min(g.shoulderAt, g.viewBBreakX), f.Y0 + M * g.neckRadius};
  // The break: the pieces marked so, from the top down to the bottom.
  double top = 0, left = -1e300;
  for (const Segment& seg : v.outline) {
    if (seg.isBreak) {
      v.hasBreak = true;
      top = std::max({top, seg.from.y - f.Y0, seg.to.y - f.Y0});
      v.breakTop = {seg.from.x, f.Y0};
    }
  }
  if (v.hasBreak) {
    const double xb = v.breakTop.x;
    for (const Segment& seg : v.outline)
      for (const geometry::Vec2& p : {seg.from, seg.to})
        if (p.x < xb - 1e-9 * (1 + std::abs(xb))) left = std::max(left, p.x);
    for (const auto& [a, b] : v.edges) left = std::max(left, a.x);
    v.breakTop = {xb, f.Y0 + top};
    v.breakBottom = {xb, f.Y0 - top};
    v.breakBulge = std::max(0.0, std::min(top / 4, (xb - left) * 0.4));
  }
  v.planeAt = {X + M * g.sectionBBAt.x, f.Y0 + M * g.sectionBBAt.y};
  v.planeDirection = {g.sectionBBDirection.x, g.sectionBBDirection.y};
  return v;
}

ViewBTexts ViewBModelTextsOf(const Sizes& s, char sep) {
  return {PlainNumberText(s.р10 / 2, sep) + "%%d%%p20'",
          "%%c" + PlainNumberText(s.р1, sep) + "{}{\\H0.71x;\\C3;\\S ^-" + PlainNumberText(0.003, sep) + ";}"};
}

void DrawViewBModelItem(Pen& pen, ViewBItem item, const ModelView& v, const ViewBTexts& t,
                        const ViewBPlacement& pl) {
  switch (item) {
    case ViewBItem::Angle:
      if (v.namedLine >= 0)
        pen.Angular("a04", {(v.faceFrom.x + v.faceTo.x) / 2, (v.faceFrom.y + v.faceTo.y) / 2}, "a05",
                    {(v.faceFrom.x + v.faceTo.x) / 2, v.axisFrom.y}, t.angle, pl.PV24);
      return;
    case ViewBItem::р1:
      if (const geometry::Dimension* d = v.dimension("р1"))
        pen.Linear({d->p1.x, d->p1.y}, {d->p2.x, d->p2.y}, DimDirection::Vertical, false, t.р1, pl.PV26);
      return;
    case ViewBItem::Caption: return pen.Text(pl.PV27, 7, 0, pl.caption);
    case ViewBItem::SectionMarkAbove: return DrawBlockMark(pen, "b1", pl.PV28);
    case ViewBItem::SectionMarkBelow: return DrawBlockMark(pen, "b2", pl.PV29);
    case ViewBItem::RoughnessLine: return DrawBlockMark(pen, "sh0_4", pl.PV30);
    case ViewBItem::RoughnessFace: return DrawBlockMark(pen, "sh0_4", pl.PV31);
  }
}

}  // namespace virdal
