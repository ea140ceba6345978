// The main view of the program's own drawing, drawn from the drill's
// geometry: one closed contour (the upper half, the fillets, the chamfers,
// the lower half), the edges where the chamfers meet the cylinders and where
// the lips end, the axis, and the dimensions by the model's definition
// points, so that what a CAD program measures is what the texts say.

#include "sizing/NumberText.h"
#include "drawing/Stages.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace virdal {

namespace {

using geometry::Segment;
using geometry::Vec2;

// Stacked deviations at 0.71 of the text height in colour 3, the numbers
// with the nominals' decimal separator.
std::string Upper(double v, char sep) { return "{}{\\H0.71x;\\C3;\\S +" + PlainNumberText(v, sep) + "^;}"; }
std::string Lower(double v, char sep) { return "{}{\\H0.71x;\\C3;\\S ^-" + PlainNumberText(v, sep) + ";}"; }

// The axis runs this far (sheet mm) beyond the outline at both ends.
constexpr double kAxisBeyond = 3;

double SweepOf(const Segment& s) {
  const double a0 = std::atan2(s.from.y - s.centre.y, s.from.x - s.centre.x);
  const double a1 = std::atan2(s.to.y - s.centre.y, s.to.x - s.centre.x);
  double sweep = s.ccw ? a1 - a0 : a0 - a1;
  while (sweep <= 0) sweep += 2 * std::numbers::pi;
  return sweep;
}

Point MidOf(const Segment& s) {
  if (s.kind == Segment::Kind::Line) return {(s.from.x + s.to.x) / 2, (s.from.y + s.to.y) / 2};
  const double a0 = std::atan2(s.from.y - s.centre.y, s.from.x - s.centre.x);
  const double a = a0 + (s.ccw ? 1 : -1) * SweepOf(s) / 2;
  return {s.centre.x + s.radius * std::cos(a), s.centre.y + s.radius * std::sin(a)};
}

}  // namespace

// Shared by the main view and view B (ViewBModel.cpp): a view of the model
// put on the sheet at `f`, its x shifted by `xAt0` (the part's x drawn at X0).
ModelView ModelViewOnSheet(const geometry::View& view, const ViewFrame& f, double xAt0) {
  auto map = [&](Vec2 v) { return Vec2{f.X0 + f.M * (v.x - xAt0), f.Y0 + f.M * v.y}; };
  ModelView out;
  for (Segment s : view.outline.segments) {
    s.from = map(s.from);
    s.to = map(s.to);
    s.centre = map(s.centre);
    s.radius *= f.M;
    out.outline.push_back(s);
  }
  for (const auto& [a, b] : view.edges) {
    const Vec2 ma = map(a), mb = map(b);
    out.edges.push_back({{ma.x, ma.y}, {mb.x, mb.y}});
  }
  // An edge that ends inside a line of the outline splits that line there,
  // so that every end of the contour meets another end.
  for (const auto& [a, b] : out.edges)
    for (const Point& e : {a, b})
      for (std::size_t i = 0; i < out.outline.size(); ++i) {
        Segment& s = out.outline[i];
        if (s.kind != Segment::Kind::Line || s.isBreak) continue;
        const double dx = s.to.x - s.from.x, dy = s.to.y - s.from.y, l2 = dx * dx + dy * dy;
        if (!(l2 > 0)) continue;
        const double t = ((e.x - s.from.x) * dx + (e.y - s.from.y) * dy) / l2;
        const double off = std::abs((e.x - s.from.x) * dy - (e.y - s.from.y) * dx) / std::sqrt(l2);
        const double tol = 1e-9 * (1 + std::abs(e.x) + std::abs(e.y));
        if (t * std::sqrt(l2) <= tol || (1 - t) * std::sqrt(l2) <= tol || off > tol) continue;
        Segment rest = s;
        s.to = {e.x, e.y};
        rest.from = {e.x, e.y};
        out.outline.insert(out.outline.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
        break;
      }
  for (geometry::Dimension d : view.dimensions) {
    d.p1 = map(d.p1), d.p2 = map(d.p2), d.q1 = map(d.q1), d.q2 = map(d.q2);
    out.dimensions.push_back(d);
  }
  double x0 = 1e300, x1 = -1e300;
  for (const Segment& s : out.outline) x0 = std::min({x0, s.from.x, s.to.x}), x1 = std::max({x1, s.from.x, s.to.x});
  if (out.outline.empty()) x0 = x1 = f.X0;
  out.axisFrom = {x0 - kAxisBeyond, f.Y0};
  out.axisTo = {x1 + kAxisBeyond, f.Y0};
  return out;
}

const geometry::Dimension* ModelView::dimension(const std::string& size) const {
  for (const geometry::Dimension& d : dimensions)
    if (d.size == size) return &d;
  return nullptr;
}

ModelView MainViewModelOf(const Sizes& s, const ViewFrame& f) {
  const geometry::DrillGeometry g = geometry::BuildDrillGeometry(s);
  ModelView v = ModelViewOnSheet(g.mainView, f, g.overallLength);
  // The upper face is the contour's first piece (from the tip's upper
  // corner); the upper fillet its first arc.
  if (!v.outline.empty() && v.outline[0].kind == Segment::Kind::Line) {
    v.namedLine = 0;
    v.faceFrom = {v.outline[0].from.x, v.outline[0].from.y};
    v.faceTo = {v.outline[0].to.x, v.outline[0].to.y};
  }
  for (std::size_t i = 0; i < v.outline.size(); ++i)
    if (v.outline[i].kind == Segment::Kind::Arc) {
      v.namedArc = static_cast<int>(i);
      break;
    }
  const double M = f.M, X = f.X0 - M * g.overallLength;
  v.cylinderFrom = {X + M * (g.shoulderAt + g.chamfer), f.Y0 + M * g.shankDiameter / 2};
  v.cylinderTo = {X + M * (g.overallLength - g.chamfer), f.Y0 + M * g.shankDiameter / 2};
  v.cutX = X + M * g.sectionAAx;
  v.cutTop = f.Y0 + M * g.halfThickness(g.sectionAAx);
  return v;
}

MainViewTexts MainViewModelTextsOf(const Sizes& s, char sep) {
  MainViewTexts t;
  t.р3 = PlainNumberText(geometry::RoundHalfEven(s.р3), sep) + Upper(0.5, sep);
  t.chamfer = PlainNumberText(s.р6, sep) + "x45%%d";
  t.р4 = PlainNumberText(s.р4, sep) + "h14";
  t.р5 = "%%c" + PlainNumberText(s.р5, sep) + "h6";
  t.р2 = PlainNumberText(s.р2, sep) + Upper(0.5, sep);
  t.р7 = PlainNumberText(s.р7, sep) + Lower(0.1, sep);
  t.р8 = "R" + PlainNumberText(s.р8, sep) + Upper(0.2, sep);
  // The minute sign as the drafting font has it (the apostrophe).
  t.angle = PlainNumberText(s.р9 / 2, sep) + "%%d%%p20'";
  return t;
}

void DrawModelOutline(Pen& pen, const ModelView& v, const char* lineName, const char* arcName,
                      const char* axisName) {
  pen.Layer("Osnovnie");
  for (std::size_t i = 0; i < v.outline.size(); ++i) {
    const Segment& s = v.outline[i];
    if (s.isBreak) continue;
    const Point a{s.from.x, s.from.y}, b{s.to.x, s.to.y};
    if (s.kind == Segment::Kind::Line) pen.Line({a, b});
    else pen.Arc(a, MidOf(s), b);
    if (static_cast<int>(i) == v.namedLine) pen.Name(lineName);
    if (static_cast<int>(i) == v.namedArc) pen.Name(arcName);
  }
  for (const auto& [a, b] : v.edges) pen.Line({a, b});
  pen.Layer("Osevie");
  pen.Line({v.axisFrom, v.axisTo});
  pen.Name(axisName);
  if (v.hasBreak) {
    pen.Layer("Vspomogatelnie");
    const Point t = v.breakTop, b = v.breakBottom, mid{(t.x + b.x) / 2, (t.y + b.y) / 2};
    const double h = (t.y - b.y) / 4;
    // Leaving the outline and reaching it again straight down.
    pen.Spline({t, {mid.x - v.breakBulge, mid.y + h}, mid, {mid.x + v.breakBulge, mid.y - h}, b},
               {t.x, t.y - 1}, {b.x, b.y - 1});
  }
}

namespace {
Point P(Vec2 v) { return {v.x, v.y}; }
}  // namespace

void DrawMainViewModelItem(Pen& pen, MainViewItem item, const ModelView& v, const MainViewTexts& t,
                           const MainViewPlacement& pl) {
  using enum DimDirection;
  auto linear = [&](const char* size, DimDirection dir, const std::string& text, Point at) {
    if (const geometry::Dimension* d = v.dimension(size)) pen.Linear(P(d->p1), P(d->p2), dir, false, text, at);
  };
  switch (item) {
    case MainViewItem::р3: return linear("р3", Horizontal, t.р3, pl.DM3);
    case MainViewItem::Chamfer: return linear("р6", Horizontal, t.chamfer, pl.DM6);
    case MainViewItem::р4: return linear("р4", Horizontal, t.р4, pl.DM7);
    case MainViewItem::р5: return linear("р5", Vertical, t.р5, pl.DM9);
    case MainViewItem::р2: return linear("р2", Horizontal, t.р2, pl.DM12);
    case MainViewItem::р7: return linear("р7", Vertical, t.р7, pl.DM14);
    case MainViewItem::р8:
      if (const geometry::Dimension* d = v.dimension("р8"); d && v.namedArc >= 0)
        pen.Radius("a01", P(d->p2), t.р8, pl.DM15);
      return;
    case MainViewItem::Angle:
      if (v.namedLine >= 0)
        pen.Angular("a02", MidOf(v.outline[v.namedLine]), "a03", {v.faceTo.x, v.axisFrom.y}, t.angle, pl.DM17);
      return;
    case MainViewItem::RoughnessWorking: return DrawBlockMark(pen, "sh0_4", pl.DM18);
    case MainViewItem::RoughnessWorkingBelow: return DrawBlockMark(pen, "sh0_8", pl.DM19);
    case MainViewItem::RoughnessShank: return DrawBlockMark(pen, "sh0_4", pl.DM20);
    case MainViewItem::ViewArrow: return DrawBlockMark(pen, "b", pl.DM21);
    case MainViewItem::SectionMarkAbove: return DrawBlockMark(pen, "a1", pl.DM22);
    case MainViewItem::SectionMarkBelow: return DrawBlockMark(pen, "a2", pl.DM23);
  }
}

}  // namespace virdal
