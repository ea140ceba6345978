// The drill's geometric model: closed, uncrossed outlines over the range and
// beyond, every dimension's definition points on the part and measuring its
// text's value, and the conditions where hand-worked drills say.

#include "DrillGeometry.h"
#include "SizeCalculation.h"
#include "SweepDrills.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace virdal::geometry {
namespace {

constexpr double kPi = 3.14159265358979323846;

bool Near(Vec2 a, Vec2 b, double eps) { return std::hypot(a.x - b.x, a.y - b.y) <= eps; }

// Each segment ends where the next begins, the last where the first does.
bool Closed(const Contour& c) {
  if (c.segments.size() < 3) return false;
  for (std::size_t i = 0; i < c.segments.size(); ++i)
    if (!Near(c.segments[i].to, c.segments[(i + 1) % c.segments.size()].from, 1e-9)) return false;
  return true;
}

double Cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

bool Properly(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Two edges of the flattened outline that cross, or touch away from their
// shared end (a bow-tie meets on the axis): the first such pair's text.
std::string Crossing(const Contour& c) {
  double size = 0;
  for (const Segment& s : c.segments) size = std::max({size, std::abs(s.from.x), std::abs(s.from.y)});
  const std::vector<Vec2> p = Flatten(c, size * 1e-4);
  const std::size_t n = p.size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      const Vec2 a = p[i], b = p[(i + 1) % n], q = p[j], r = p[(j + 1) % n];
      if (Properly(a, b, q, r)) return "edges " + std::to_string(i) + " and " + std::to_string(j) + " cross";
      if (Near(a, q, size * 1e-12) || Near(a, r, size * 1e-12) || Near(b, q, size * 1e-12) ||
          Near(b, r, size * 1e-12))
        return "vertices " + std::to_string(i) + " and " + std::to_string(j) + " meet";
    }
  return {};
}

// Distance from a point to a contour (its lines and arcs, exactly).
double Distance(const Contour& c, Vec2 p) {
  double best = INFINITY;
  for (const Segment& s : c.segments) {
    if (s.kind == Segment::Kind::Line) {
      const Vec2 d{s.to.x - s.from.x, s.to.y - s.from.y};
      const double len2 = d.x * d.x + d.y * d.y;
      const double t = len2 > 0 ? std::clamp(((p.x - s.from.x) * d.x + (p.y - s.from.y) * d.y) / len2, 0.0, 1.0) : 0;
      best = std::min(best, std::hypot(s.from.x + t * d.x - p.x, s.from.y + t * d.y - p.y));
    } else {
      auto angle = [&](Vec2 q) { return std::atan2(q.y - s.centre.y, q.x - s.centre.x); };
      double a0 = angle(s.from), a1 = angle(s.to), a = angle(p);
      if (!s.ccw) std::swap(a0, a1);
      auto norm = [](double v) { return std::fmod(std::fmod(v, 2 * kPi) + 2 * kPi, 2 * kPi); };
      const bool within = norm(a - a0) <= norm(a1 - a0) + 1e-12;
      const double radial = std::abs(std::hypot(p.x - s.centre.x, p.y - s.centre.y) - s.radius);
      best = std::min({best, within ? radial : INFINITY, std::hypot(p.x - s.from.x, p.y - s.from.y),
                       std::hypot(p.x - s.to.x, p.y - s.to.y)});
    }
  }
  return best;
}

// The value each dimension's text writes, from the stored sizes: р3 is
// written as a whole number, halves to the even one.
double TextValue(const Sizes& s, const std::string& size) {
  if (size == "р3") {
    std::fesetround(FE_TONEAREST);
    return std::nearbyint(s.р3);
  }
  if (size == "р9/2") return s.р9 / 2;
  if (size == "р10/2") return s.р10 / 2;
  for (int n = 1; n <= 14; ++n)
    if (size == kSizeNames[n - 1]) return s.at(n);
  ADD_FAILURE() << "no size " << size;
  return NAN;
}

// Linear within 0,5 % or 0,05 mm, whichever is larger; angles within 0,2°.
bool Agrees(const Dimension& d, double text) {
  const double m = Measured(d);
  if (d.kind == Dimension::Kind::Angle) return std::abs(m - text) <= 0.2;
  return std::abs(m - text) <= std::max(0.005 * std::abs(text), 0.05);
}

std::set<std::string> Codes(const std::vector<GeometryIssue>& issues) {
  std::set<std::string> out;
  for (const auto& i : issues) out.insert(i.code);
  return out;
}

// Conditions that leave no part to outline: a crossing outline is expected.
bool NoPartAtAll(const DrillGeometry& g) {
  static const std::set<std::string> gross = {"not-positive", "no-blade",     "angle",   "neck",
                                              "blade-length", "shank-length", "point-length",
                                              "land-aa",      "relief-aa",    "land-bb", "fillet-length"};
  for (const auto& v : g.violations)
    if (gross.count(v.code)) return true;
  return false;
}

struct Hole {
  double d, h;
};

std::vector<Hole> Holes() {
  std::vector<Hole> out;
  for (const auto& s : test::SweepDrills()) out.push_back({s.diameter, s.depth});
  // Beyond the range: shallow, very deep, very small and very large holes,
  // and the depths where the conditions change.
  for (double d : {0.05, 0.1, 1.0, 2.5, 7.0, 50.0, 80.0, 200.0})
    for (double k : {0.3, 0.5, 2.0, 5.0, 5.6, 5.8, 8.0, 8.7, 10.8, 11.0, 12.0, 16.0, 16.5, 25.0})
      out.push_back({d, d * k});
  out.push_back({2.5, 14});
  out.push_back({9, 135});
  out.push_back({50, 750});
  return out;
}

TEST(DrillGeometry, OutlinesAndDimensionsOverTheRangeAndBeyond) {
  int drawable = 0;
  for (const Hole& hole : Holes()) {
    const Sizes s = CalculateSizes(hole.d, hole.h);
    const DrillGeometry g = BuildDrillGeometry(s);
    const std::string name = "Ø" + std::to_string(hole.d) + " × " + std::to_string(hole.h);
    const std::pair<const char*, const View*> views[] = {
        {"main view", &g.mainView}, {"view B", &g.viewB}, {"А-А", &g.sectionAA}, {"Б-Б", &g.sectionBB}};
    // Sizes that leave no part (lengths rounded to zero, a neck of no
    // thickness, …) are told, and their outlines are what the formulas give.
    if (NoPartAtAll(g)) continue;
    for (const auto& [viewName, view] : views) {
      EXPECT_TRUE(Closed(view->outline)) << name << ", " << viewName;
      EXPECT_EQ(Crossing(view->outline), "") << name << ", " << viewName;
      for (const Dimension& d : view->dimensions) {
        EXPECT_TRUE(Agrees(d, TextValue(s, d.size)))
            << name << ", " << viewName << ", " << d.size << ": measured " << Measured(d) << ", text "
            << TextValue(s, d.size);
        if (!g.violations.empty()) continue;
        // On a part that exists every definition point lies on its outline
        // (an angle's second line may be the axis).
        const double eps = 1e-9 * (1 + s.р4);
        const bool lineOnAxis = d.kind == Dimension::Kind::Angle && d.q1.y == 0 && d.q2.y == 0;
        const bool lineOnCentre = d.kind == Dimension::Kind::Angle && d.q1.x == 0 && d.q2.x == 0;
        std::vector<Vec2> on = {d.p1, d.p2};
        if (d.kind == Dimension::Kind::Radius) on = {d.p2};
        if (d.kind == Dimension::Kind::Angle && !lineOnAxis && !lineOnCentre) on.insert(on.end(), {d.q1, d.q2});
        for (Vec2 p : on)
          EXPECT_LE(Distance(view->outline, p), eps) << name << ", " << viewName << ", " << d.size;
      }
    }
    // A part that exists has all fourteen sizes' dimensions (р14 only scales
    // the classic section).
    if (g.violations.empty()) {
      ++drawable;
      for (const char* size : {"р3", "р6", "р4", "р5", "р2", "р7", "р8", "р9/2"})
        EXPECT_NE(g.mainView.dimension(size), nullptr) << name << " " << size;
      for (const char* size : {"р10/2", "р1"}) EXPECT_NE(g.viewB.dimension(size), nullptr) << name;
      for (const char* size : {"р11", "р13"}) EXPECT_NE(g.sectionAA.dimension(size), nullptr) << name;
      for (const char* size : {"р12", "р13"}) EXPECT_NE(g.sectionBB.dimension(size), nullptr) << name;
    }
  }
  EXPECT_GT(drawable, 20);
}

// The conditions against hand-worked drills (sizes as CalculateSizes stores
// them; tg 2° = 0,0349208).
TEST(DrillGeometry, ConditionsWhereTheHandWorkedDrillsSay) {
  const struct {
    double d, h;
    std::set<std::string> violations, notes;
  } cases[] = {
      // р3 15, р5/2 − р6 = 2,46, blade at the neck 2·(0,645 + 15·tg 2°) = 2,338:
      // step 1,291 ≥ 1,29·(1 − sin 2°)/cos 2° = 1,246.
      {2.5, 14, {}, {}},
      // р3 16, р6 1,38: step 2,37 − 1,249 = 1,121 < 1,38·0,9657 = 1,333.
      {2.5, 15, {"fillet-step"}, {}},
      // р5/2 − р6 = 14,08, blade at the neck 0,844: a tall shoulder, no fault.
      {10, 10, {}, {}},
      // р3 11, р6 0,92: neck 0,58 < blade 0,844 at the neck; 1,688 > р1 = 1.
      {1, 10, {"blade-over-neck"}, {"blade-over-width"}},
      // р6 = 66/65 → 1,02 > р1 = 1: a tip thicker than the blade is wide.
      {1, 11, {"blade-over-neck"}, {"tip-over-width"}},
      // р6 = 120/65 → 1,85 > р5/2 = 1,5: no neck.
      {1, 20, {"neck", "blade-over-neck"}, {"tip-over-width"}},
      // р3 = 0,2/1,9 = 0,11 is written «0».
      {0.1, 0.1, {"not-positive", "no-blade", "point-length", "section-aa-place", "fillet-length"}, {}},
      // 5 diameters: step 7,5 − 0,923 − (0,46 + 26·tg 2°) > 0,92·0,9657.
      {10, 50, {}, {}},
  };
  for (const auto& c : cases) {
    const DrillGeometry g = BuildDrillGeometry(CalculateSizes(c.d, c.h));
    EXPECT_EQ(Codes(g.violations), c.violations) << c.d << " × " << c.h;
    EXPECT_EQ(Codes(g.notes), c.notes) << c.d << " × " << c.h;
    for (const auto& v : g.violations) EXPECT_FALSE(v.message.empty());
  }
  // The message names the size, its value and the step.
  const DrillGeometry g = BuildDrillGeometry(CalculateSizes(2.5, 15));
  ASSERT_EQ(g.violations.size(), 1u);
  EXPECT_EQ(g.violations[0].sizes, "р8");
  EXPECT_EQ(g.violations[0].message.rfind("R р8 = 1,38 больше ступени 1,121 между пером и шейкой", 0), 0u)
      << g.violations[0].message;
}

// The reference drill worked out by hand.
TEST(DrillGeometry, ReferenceDrillByHand) {
  const Sizes s = CalculateSizes(2.5, 14);  // р2 28, р3 14,74, р4 84, р5 7,5, р6 1,29, р13 0,54
  const DrillGeometry g = BuildDrillGeometry(s);
  EXPECT_EQ(g.bladeLength, 15);
  EXPECT_DOUBLE_EQ(g.neckRadius, 2.46);
  EXPECT_DOUBLE_EQ(g.pointLength, 1.25);     // р1/2 / tg 45°
  EXPECT_DOUBLE_EQ(g.sectionAAx, 8.75);      // 7·15/12
  EXPECT_DOUBLE_EQ(g.viewBBreakX, 33);       // 28 + 15/3
  EXPECT_NEAR(g.halfThickness(15), 0.645 + 15 * 0.0349208, 1e-6);
  // The main view spans the whole drill, Ø7,5; view B stops at the break.
  auto extent = [](const Contour& c) {
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (Vec2 p : Flatten(c, 1e-4)) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return std::array<double, 4>{x0, x1, y0, y1};
  };
  EXPECT_EQ(extent(g.mainView.outline), (std::array<double, 4>{0, 84, -3.75, 3.75}));
  EXPECT_EQ(extent(g.viewB.outline), (std::array<double, 4>{0, 33, -3.75, 3.75}));
  // The fillet: centre at x = 15 − 1,29, tangent to the neck's end face.
  const Dimension* r = g.mainView.dimension("р8");
  ASSERT_NE(r, nullptr);
  EXPECT_NEAR(r->p1.x, 13.71, 1e-12);
  EXPECT_NEAR(r->p1.y, 0.645 + 13.71 * 0.0349208 + 1.29 / std::cos(2 * kPi / 180), 1e-6);
  // Section А-А: width 2,5, thickness 2·(0,645 + 8,75·tg 2°) = 1,9011, the
  // land 0,54 and the relief taking the side in by (1,9011 − 0,54)·tg 20°.
  const Vec2 first = g.sectionAA.outline.segments[0].from;
  EXPECT_NEAR(first.x, -1.25, 1e-12);
  EXPECT_NEAR(first.y, 0.95056, 1e-5);
  EXPECT_NEAR(g.sectionAA.outline.segments[1].to.x, -1.25 + (1.90113 - 0.54) * std::tan(20 * kPi / 180), 1e-5);
  // Б-Б's plane: square to the lip below the axis, at its middle.
  EXPECT_NEAR(g.sectionBBAt.x, 0.625, 1e-12);
  EXPECT_NEAR(g.sectionBBAt.y, -0.625, 1e-12);
  EXPECT_NEAR(g.sectionBBDirection.x, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(g.sectionBBDirection.y, std::sqrt(0.5), 1e-12);
}

// Sizes that make no drill at all still give a model, never an exception.
TEST(DrillGeometry, SizesOfNoDrillGiveViolationsNotFailures) {
  Sizes zero;
  DrillGeometry g;
  EXPECT_NO_THROW(g = BuildDrillGeometry(zero));
  EXPECT_FALSE(g.violations.empty());
  Sizes s = CalculateSizes(2.5, 14);
  s.р10 = 180;
  s.р13 = 5;
  g = BuildDrillGeometry(s);
  const std::set<std::string> codes = Codes(g.violations);
  EXPECT_TRUE(codes.count("angle")) << g.violations.size();
  EXPECT_TRUE(codes.count("land-aa"));
  EXPECT_TRUE(codes.count("land-bb"));
}

}  // namespace
}  // namespace virdal::geometry
