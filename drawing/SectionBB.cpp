// Section Б-Б: an open four-segment outline closed by a spline, two
// repeated edges for the angle р12, the length р13, caption and block; the
// classic placement (20:1 at 470, 110).

#include "drawing/DrillGeometry.h"
#include "sizing/NumberText.h"
#include "drawing/SectionHatch.h"
#include "drawing/SheetLayout.h"
#include "drawing/Stages.h"

#include <algorithm>
#include <cmath>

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

// --- drawn from the model -------------------------------------------------

namespace {

constexpr double kTwoPi = 6.283185307179586;
}  // namespace

SectionBBModel SectionBBModelOf(const Sizes& s, const ViewFrame& f) {
  const geometry::DrillGeometry g = geometry::BuildDrillGeometry(s);
  const geometry::View& v = g.sectionBB;
  const std::vector<geometry::Segment>& segs = v.outline.segments;
  SectionBBModel p;
  std::size_t cut = 0;  // the break
  while (cut < segs.size() && !segs[cut].isBreak) ++cut;
  if (cut == segs.size()) cut = 0;
  const std::size_t n = segs.size();
  if (n > 0) {
    // The edges: from the break's end round to its start.
    for (std::size_t k = 1; k <= n; ++k) p.edges.push_back(OnSheet(f, segs[(cut + k) % n].from));
    // The break: one wave across, its bulge a tenth of its length on the
    // sheet (0,3 to 2 mm), the spline through a sine's quarter points with
    // the sine's tangents at its ends.
    const Point a = OnSheet(f, segs[cut].from), b = OnSheet(f, segs[cut].to);
    const Point d{b.x - a.x, b.y - a.y};
    const double len = std::hypot(d.x, d.y);
    const Point across = len > 0 ? Point{d.y / len, -d.x / len} : Point{1, 0};
    const double amp = std::clamp(len / 10, 0.3, 2.0);
    auto wave = [&](double t) {
      const double o = amp * std::sin(kTwoPi * t);
      return Point{a.x + d.x * t + across.x * o, a.y + d.y * t + across.y * o};
    };
    p.breakFit = {a, wave(0.25), wave(0.75), b};
    const Point tangent{d.x + across.x * amp * kTwoPi, d.y + across.y * amp * kTwoPi};
    p.breakStartTangent = {a.x + tangent.x * 0.1, a.y + tangent.y * 0.1};
    p.breakEndTangent = {b.x + tangent.x * 0.1, b.y + tangent.y * 0.1};
    // The hatch's boundary: the edges, then along the wave back to where they start.
    p.boundary = p.edges;
    for (int i = 1; i < 24; ++i) p.boundary.push_back(wave(i / 24.0));
  }
  p.hatchScale = SectionHatchScale(PolygonArea(p.boundary));
  if (const geometry::Dimension* d = v.dimension("р12")) {
    p.faceFrom = OnSheet(f, d->p1);
    p.faceTo = OnSheet(f, d->p2);
    p.flankFrom = OnSheet(f, d->q1);
    p.flankTo = OnSheet(f, d->q2);
    p.roughnessAt = {(p.flankFrom.x + p.flankTo.x) / 2, (p.flankFrom.y + p.flankTo.y) / 2};
  }
  if (const geometry::Dimension* d = v.dimension("р13")) {
    p.landFrom = OnSheet(f, d->p1);
    p.landTo = OnSheet(f, d->p2);
  }
  return p;
}

// The thin lines first, so that the contour is drawn over them.
void DrawSectionBBModelOutline(Pen& pen, const SectionBBModel& p) {
  pen.Layer("Shtrichovka");
  // The face and the flank once more as lines, for the angle to pick.
  pen.Line({p.faceFrom, p.faceTo});
  pen.Name("a08");
  pen.Line({p.flankFrom, p.flankTo});
  pen.Name("a09");
  pen.Polyline(p.boundary, true);
  pen.Hatch(kSectionHatchPattern, p.hatchScale, kSectionHatchAngle);
  pen.Layer("Vspomogatelnie");
  pen.Spline(p.breakFit, p.breakStartTangent, p.breakEndTangent);
  pen.Layer("Osnovnie");
  pen.Polyline(p.edges, false);
}

void DrawSectionBBModelItem(Pen& pen, SectionBBItem item, const SectionBBModel& p, const SectionTexts& t,
                            const SectionBBPlacement& pl) {
  switch (item) {
    case SectionBBItem::Angle: return pen.Angular("a08", p.faceTo, "a09", p.flankTo, t.angle, pl.DB1);
    case SectionBBItem::р13:
      // A land written as 0 has no length to dimension: its origins meet.
      if (p.landFrom.x == p.landTo.x && p.landFrom.y == p.landTo.y) return;
      return pen.Aligned(p.landFrom, p.landTo, false, t.р13, pl.DB2);
    case SectionBBItem::Caption: return pen.Text(pl.TB1, 7, 0, pl.caption);
    case SectionBBItem::Roughness: return DrawBlockMark(pen, "sh0_8", pl.PB3);
  }
}

void WriteSectionBB(Pen& pen, char sep, const Sizes& s, const SectionBBPlacement& pl) {
  if (pl.fromModel) {
    const SectionBBModel p = SectionBBModelOf(s, pl.frame);
    const SectionTexts t = SectionModelTextsOf(s.р12, s.р13, sep);
    DrawSectionBBModelOutline(pen, p);
    pen.Layer("Razmery");
    DrawSectionBBModelItem(pen, SectionBBItem::Angle, p, t, pl);
    DrawSectionBBModelItem(pen, SectionBBItem::р13, p, t, pl);
    pen.Layer("Text");
    DrawSectionBBModelItem(pen, SectionBBItem::Caption, p, t, pl);
    DrawSectionBBModelItem(pen, SectionBBItem::Roughness, p, t, pl);
    return;
  }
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
