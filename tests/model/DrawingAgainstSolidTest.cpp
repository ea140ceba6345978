// The drawing checked against the solid: the main view's and view B's
// outlines against the solid's hidden-line projection, sections А-А and Б-Б
// against the solid cut where their marks stand. The solid is made from the
// same sizes independently of the views' outlines, so a view that draws the
// part wrong shows here.

#include "model/SolidShape.h"

#include "sizing/SizeCalculation.h"
#include "tests/support/SweepDrills.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <HLRAlgo_Projector.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <HLRBRep_PolyAlgo.hxx>
#include <HLRBRep_PolyHLRToShape.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Pln.hxx>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <unordered_map>

namespace virdal::model {
namespace {

using geometry::Vec2;

constexpr double kTolerance = 0.01;  // mm of the part

double SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// The points along the edges of a shape, `map` taking each 3D point to the
// view's 2D coordinates.
std::vector<Vec2> EdgePoints(const TopoDS_Shape& edges, double deflection,
                             const std::function<Vec2(const gp_Pnt&)>& map) {
  std::vector<Vec2> out;
  if (edges.IsNull()) return out;
  for (TopExp_Explorer it(edges, TopAbs_EDGE); it.More(); it.Next()) {
    BRepAdaptor_Curve c(TopoDS::Edge(it.Current()));
    GCPnts_QuasiUniformDeflection sample(c, deflection);
    if (!sample.IsDone()) continue;
    for (int i = 1; i <= sample.NbPoints(); ++i) out.push_back(map(sample.Value(i)));
    // and between the samples, so that long straight edges are covered too
    for (int i = 1; i < sample.NbPoints(); ++i) {
      const Vec2 a = map(sample.Value(i)), b = map(sample.Value(i + 1));
      const int n = static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) / (kTolerance / 2));
      for (int k = 1; k < n; ++k) out.push_back({a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n});
    }
  }
  return out;
}

// A drawn outline as segments, break lines apart.
struct Outline {
  std::vector<std::pair<Vec2, Vec2>> drawn, breaks;
};
Outline SegmentsOf(const geometry::Contour& c) {
  Outline o;
  for (const geometry::Segment& s : c.segments) {
    geometry::Contour one;
    one.segments = {s};
    std::vector<Vec2> pts = geometry::Flatten(one, 1e-5);
    pts.push_back(s.to);
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) (s.isBreak ? o.breaks : o.drawn).push_back({pts[i], pts[i + 1]});
  }
  return o;
}
double Distance(Vec2 p, const std::vector<std::pair<Vec2, Vec2>>& segs) {
  double d = INFINITY;
  for (const auto& [a, b] : segs) d = std::min(d, SegmentDistance(p, a, b));
  return d;
}
bool Inside(Vec2 p, const Outline& o) {
  bool in = false;
  for (const auto* list : {&o.drawn, &o.breaks})
    for (const auto& [a, b] : *list)
      if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
  return in;
}
// The solid's edge points by cells of a grid, for the nearest one within a
// few tolerances of a drawn point.
class PointGrid {
 public:
  explicit PointGrid(const std::vector<Vec2>& pts) {
    for (const Vec2& p : pts) cells_[Key(Cell(p.x), Cell(p.y))].push_back(p);
  }
  // The distance to the nearest point, or kFar when none is within it.
  double nearest(Vec2 p) const {
    double d = kFar;
    const long cx = Cell(p.x), cy = Cell(p.y);
    for (long i = cx - kReach; i <= cx + kReach; ++i)
      for (long j = cy - kReach; j <= cy + kReach; ++j)
        if (const auto it = cells_.find(Key(i, j)); it != cells_.end())
          for (const Vec2& q : it->second) d = std::min(d, std::hypot(p.x - q.x, p.y - q.y));
    return d;
  }
  static constexpr double kCell = kTolerance;
  static constexpr long kReach = 3;
  static constexpr double kFar = kCell * kReach;

 private:
  static long Cell(double v) { return static_cast<long>(std::floor(v / kCell)); }
  static long long Key(long i, long j) { return (static_cast<long long>(i) << 32) ^ (j & 0xffffffffLL); }
  std::unordered_map<long long, std::vector<Vec2>> cells_;
};

struct Deviation {
  double uncovered = 0;  // the farthest a drawn point lies from the solid's edges
  Vec2 uncoveredAt;
  double outside = 0;  // the farthest the solid's edges stand outside the drawn outline
  Vec2 outsideAt;
};

// How far the drawn outline and the solid's edges in the same plane part:
// every drawn point (but where `skip` says) should lie on an edge of the
// solid (a distance of PointGrid::kFar or more counts as kFar), and no edge of the solid outside the outline. Points beyond
// `xLimit` are not compared (a view that stops at a break line).
Deviation Compare(const Outline& drawn, const std::vector<Vec2>& solid, double xLimit,
                  const std::function<bool(Vec2)>& skip = {}) {
  Deviation d;
  const PointGrid grid(solid);
  for (const auto& [a, b] : drawn.drawn) {
    const int n = std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) / (kTolerance / 2)));
    for (int k = 0; k <= n; ++k) {
      const Vec2 p{a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n};
      if (p.x > xLimit || (skip && skip(p))) continue;
      if (const double e = grid.nearest(p); e > d.uncovered) d = {e, p, d.outside, d.outsideAt};
    }
  }
  for (const Vec2& p : solid) {
    if (p.x > xLimit || Inside(p, drawn)) continue;
    if (const double e = Distance(p, drawn.drawn); e > d.outside) {
      d.outside = e;
      d.outsideAt = p;
    }
  }
  return d;
}

// The solid's visible and hidden edges and silhouettes seen along -n, in the
// view's coordinates (x along `right`, y along n × right). The projection is
// made of the solid's triangulation within `deflection`: the exact
// algorithm approximates projected curves by about 1e-4 of the part's size,
// more than the check allows on the largest drills.
std::vector<Vec2> Projection(const TopoDS_Shape& shape, const gp_Dir& n, const gp_Dir& right, double deflection) {
  const TopoDS_Shape copy = BRepBuilderAPI_Copy(shape, true, false).Shape();
  BRepMesh_IncrementalMesh mesh(copy, deflection, false, 0.5, false);
  Handle(HLRBRep_PolyAlgo) hlr = new HLRBRep_PolyAlgo(copy);
  hlr->Projector(HLRAlgo_Projector(gp_Ax2(gp_Pnt(0, 0, 0), n, right)));
  hlr->Update();
  HLRBRep_PolyHLRToShape out;
  out.Update(hlr);
  std::vector<Vec2> pts;
  const auto flat = [](const gp_Pnt& p) { return Vec2{p.X(), p.Y()}; };
  for (const TopoDS_Shape& s : {out.VCompound(), out.OutLineVCompound(), out.Rg1LineVCompound(), out.HCompound(),
                                out.OutLineHCompound(), out.Rg1LineHCompound()}) {
    const std::vector<Vec2> more = EdgePoints(s, deflection, flat);
    pts.insert(pts.end(), more.begin(), more.end());
  }
  return pts;
}

// The solid cut by the plane through p with normal n, its edges in the
// plane's coordinates (x along `right`, y along n × right) from p.
std::vector<Vec2> Cut(const TopoDS_Shape& shape, const gp_Pnt& p, const gp_Dir& n, const gp_Dir& right,
                      double deflection) {
  BRepAlgoAPI_Section section(shape, gp_Pln(p, n));
  section.Build();
  const gp_Dir up = n.Crossed(right);
  return EdgePoints(section.Shape(), deflection, [&](const gp_Pnt& q) {
    const gp_Vec v(p, q);
    return Vec2{v.Dot(gp_Vec(right)), v.Dot(gp_Vec(up))};
  });
}

std::string Where(const char* view, const test::SweepDrill& d, Vec2 p) {
  return std::string(view) + " " + d.name() + " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// Drills of the range the model makes, every diameter at its first depths.
std::vector<test::SweepDrill> SolidDrills() {
  std::vector<test::SweepDrill> out;
  for (const test::SweepDrill& d : test::SweepDrills())
    if (geometry::BuildDrillGeometry(CalculateSizes(d.diameter, d.depth)).violations.empty()) out.push_back(d);
  return out;
}

TEST(DrawingAgainstSolid, MainViewAndViewBOutlineTheSolidsProjection) {
  for (const test::SweepDrill& d : SolidDrills()) {
    const geometry::DrillGeometry g = geometry::BuildDrillGeometry(CalculateSizes(d.diameter, d.depth));
    const SolidOutcome o = BuildDrillSolid(g);
    ASSERT_TRUE(o.solid) << o.refusal;
    const TopoDS_Shape& shape = o.solid->impl().shape;
    const double deflection = kTolerance / 10;

    // Main view: across the width (seen from −x), x the axis, y the thickness.
    const Deviation main = Compare(SegmentsOf(g.mainView.outline),
                                   Projection(shape, gp_Dir(-1, 0, 0), gp_Dir(0, 0, 1), deflection), INFINITY);
    EXPECT_LE(main.uncovered, kTolerance) << Where("main view, drawn but not on the solid:", d, main.uncoveredAt);
    EXPECT_LE(main.outside, kTolerance) << Where("main view, solid outside the outline:", d, main.outsideAt);

    // View B: on the face (seen from +y), x the axis, y the width, up to its break.
    // Along the lips the solid stands inside the drawn point by the land р13
    // that blunts each cutting edge (section Б-Б): there the drawn lip is
    // only checked to hold the solid within the land's width.
    const double beta = g.pointHalfAngle * std::numbers::pi / 180;
    const double landAt = g.land / 2 / std::sin(g.wedgeAngle * std::numbers::pi / 180 / 2);
    const auto onLip = [&](Vec2 p) { return p.x < g.pointLength + landAt + kTolerance && p.x > kTolerance; };
    const Outline b = SegmentsOf(g.viewB.outline);
    const std::vector<Vec2> projected = Projection(shape, gp_Dir(0, 1, 0), gp_Dir(0, 0, 1), deflection);
    const Deviation viewB = Compare(b, projected, g.viewBBreakX - kTolerance, onLip);
    EXPECT_LE(viewB.uncovered, kTolerance) << Where("view B, drawn but not on the solid:", d, viewB.uncoveredAt);
    EXPECT_LE(viewB.outside, kTolerance) << Where("view B, solid outside the outline:", d, viewB.outsideAt);
    for (double at : {0.25, 0.5, 0.75}) {
      // The lip below the axis at this share of its length: the solid's
      // outermost point across it lies no deeper than the land.
      const Vec2 lip{at * g.pointLength, -at * g.width / 2};
      const Vec2 inward{std::sin(beta), std::cos(beta)};
      double nearest = INFINITY;
      for (const Vec2& p : projected) {
        const double along = (p.x - lip.x) * std::cos(beta) - (p.y - lip.y) * std::sin(beta);
        if (std::abs(along) > g.width / 50) continue;
        nearest = std::min(nearest, (p.x - lip.x) * inward.x + (p.y - lip.y) * inward.y);
      }
      EXPECT_GE(nearest, -kTolerance) << d.name() << " lip at " << at;
      EXPECT_LE(nearest, landAt + kTolerance) << d.name() << " lip at " << at;
    }
  }
}

TEST(DrawingAgainstSolid, SectionsAreTheSolidCutAtTheirMarks) {
  for (const test::SweepDrill& d : SolidDrills()) {
    const geometry::DrillGeometry g = geometry::BuildDrillGeometry(CalculateSizes(d.diameter, d.depth));
    const SolidOutcome o = BuildDrillSolid(g);
    ASSERT_TRUE(o.solid) << o.refusal;
    const TopoDS_Shape& shape = o.solid->impl().shape;
    const double deflection = kTolerance / 10;

    // А-А: square to the axis at its marks, seen from the shank: x the width, y the thickness.
    const Deviation aa = Compare(SegmentsOf(g.sectionAA.outline),
                                 Cut(shape, gp_Pnt(0, 0, g.sectionAAx), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0), deflection),
                                 INFINITY);
    EXPECT_LE(aa.uncovered, kTolerance) << Where("А-А, drawn but not on the solid:", d, aa.uncoveredAt);
    EXPECT_LE(aa.outside, kTolerance) << Where("А-А, solid outside the outline:", d, aa.outsideAt);

    // Б-Б: through the lip's middle, square to it in view B (x = the solid's
    // width, y its axis there), holding the thickness; up to its break.
    const Vec2 at = g.sectionBBAt, dir = g.sectionBBDirection;
    const gp_Dir into(dir.y, 0, dir.x);  // view B (x, y) = the solid's (z, x)
    const gp_Dir thickness(0, 1, 0);
    const gp_Dir normal = into.Crossed(thickness);
    const geometry::Segment* br = nullptr;
    for (const geometry::Segment& s : g.sectionBB.outline.segments)
      if (s.isBreak) br = &s;
    ASSERT_NE(br, nullptr);
    const std::vector<Vec2> cut =
        Cut(shape, gp_Pnt(at.y, 0, at.x), normal.Crossed(into).Dot(thickness) > 0 ? normal : normal.Reversed(), into,
            deflection);
    const Deviation bb = Compare(SegmentsOf(g.sectionBB.outline), cut, br->from.x - kTolerance);
    EXPECT_LE(bb.uncovered, kTolerance) << Where("Б-Б, drawn but not on the solid:", d, bb.uncoveredAt);
    EXPECT_LE(bb.outside, kTolerance) << Where("Б-Б, solid outside the outline:", d, bb.outsideAt);
  }
}

}  // namespace
}  // namespace virdal::model
