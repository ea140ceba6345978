// The drill's shape from its sizes: outlines, cut places, dimensions'
// definition points, and the conditions under which such a part can exist.

#include "DrillGeometry.h"

#include "NumberText.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace virdal::geometry {

namespace {

constexpr double kPi = std::numbers::pi;
double Rad(double degrees) { return degrees * kPi / 180; }

Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 operator*(double k, Vec2 a) { return {k * a.x, k * a.y}; }
double Length(Vec2 a) { return std::hypot(a.x, a.y); }
Vec2 Rotated(Vec2 a, double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return {c * a.x - s * a.y, s * a.x + c * a.y};
}
bool Same(Vec2 a, Vec2 b) { return Length(a - b) <= 1e-12 * (1 + Length(a) + Length(b)); }

// Point where line a + t·da meets line b + u·db (the lines are not parallel).
Vec2 Meet(Vec2 a, Vec2 da, Vec2 b, Vec2 db) {
  const double den = da.x * db.y - da.y * db.x;
  const double t = ((b.x - a.x) * db.y - (b.y - a.y) * db.x) / den;
  return a + t * da;
}

std::string N(double v) { return PlainNumberText(std::round(v * 1000) / 1000); }

// A contour built point by point; pieces of no length are left out.
class Path {
 public:
  void line(Vec2 to, bool isBreak = false) {
    if (Same(at_, to)) return;
    Segment s;
    s.from = at_;
    s.to = to;
    s.isBreak = isBreak;
    segs_.push_back(s);
    at_ = to;
  }
  void arc(Vec2 centre, Vec2 to, bool ccw) {
    if (Same(at_, to)) return;
    Segment s;
    s.kind = Segment::Kind::Arc;
    s.from = at_;
    s.to = to;
    s.centre = centre;
    s.radius = Length(at_ - centre);
    s.ccw = ccw;
    segs_.push_back(s);
    at_ = to;
  }
  void start(Vec2 p) { at_ = p; }
  std::vector<Segment>& segments() { return segs_; }

 private:
  Vec2 at_;
  std::vector<Segment> segs_;
};

// The upper half of a view's outline (from the axis side at the tip onwards)
// closed with its mirror about the x axis, back to where it started.
Contour MirroredAboutAxis(const std::vector<Segment>& upper) {
  Contour c;
  c.segments = upper;
  for (auto it = upper.rbegin(); it != upper.rend(); ++it) {
    Segment m = *it;
    m.from = {it->to.x, -it->to.y};
    m.to = {it->from.x, -it->from.y};
    m.centre = {it->centre.x, -it->centre.y};
    // Mirroring and running backwards keep an arc's turning sense.
    if (!Same(m.from, m.to)) c.segments.push_back(m);
  }
  if (c.segments.empty()) return c;  // sizes of no length: nothing to outline
  // Close across the axis (the tip face) when the halves do not meet there.
  const Vec2 end = c.segments.back().to, begin = c.segments.front().from;
  if (!Same(end, begin)) {
    Segment s;
    s.from = end;
    s.to = begin;
    c.segments.push_back(s);
  }
  return c;
}

Dimension Dim(std::string size, Dimension::Kind kind, Vec2 p1, Vec2 p2, double value) {
  Dimension d;
  d.size = std::move(size);
  d.kind = kind;
  d.p1 = p1;
  d.p2 = p2;
  d.value = value;
  return d;
}

Dimension Angle(std::string size, Vec2 p1, Vec2 p2, Vec2 q1, Vec2 q2, double value) {
  Dimension d = Dim(std::move(size), Dimension::Kind::Angle, p1, p2, value);
  d.q1 = q1;
  d.q2 = q2;
  return d;
}

}  // namespace

double RoundHalfEven(double v) {
  const double f = std::floor(v);
  const double d = v - f;
  if (d > 0.5) return f + 1;
  if (d < 0.5) return f;
  return std::fmod(f, 2) == 0 ? f : f + 1;
}

double Measured(const Dimension& d) {
  switch (d.kind) {
    case Dimension::Kind::Horizontal: return std::abs(d.p2.x - d.p1.x);
    case Dimension::Kind::Vertical: return std::abs(d.p2.y - d.p1.y);
    case Dimension::Kind::Aligned:
    case Dimension::Kind::Radius: return Length(d.p2 - d.p1);
    case Dimension::Kind::Angle: {
      // The angle between the two directions p1→p2 and q1→q2.
      const Vec2 a = d.p2 - d.p1, b = d.q2 - d.q1;
      const double c = (a.x * b.x + a.y * b.y) / (Length(a) * Length(b));
      return std::acos(std::clamp(c, -1.0, 1.0)) * 180 / kPi;
    }
  }
  return 0;
}

const Dimension* View::dimension(const std::string& size) const {
  for (const Dimension& d : dimensions)
    if (d.size == size) return &d;
  return nullptr;
}

double DrillGeometry::halfThickness(double x) const {
  return tipThickness / 2 + x * std::tan(Rad(taperHalfAngle));
}

std::vector<Vec2> Flatten(const Contour& c, double tolerance) {
  std::vector<Vec2> out;
  for (const Segment& s : c.segments) {
    out.push_back(s.from);
    if (s.kind != Segment::Kind::Arc) continue;
    double a0 = std::atan2(s.from.y - s.centre.y, s.from.x - s.centre.x);
    double a1 = std::atan2(s.to.y - s.centre.y, s.to.x - s.centre.x);
    double sweep = s.ccw ? a1 - a0 : a0 - a1;
    while (sweep <= 0) sweep += 2 * kPi;
    const double step = 2 * std::acos(std::clamp(1 - tolerance / std::max(s.radius, 1e-300), -1.0, 1.0));
    const int n = std::clamp(static_cast<int>(std::ceil(sweep / std::max(step, 1e-9))), 1, 256);
    for (int i = 1; i < n; ++i) {
      const double a = a0 + (s.ccw ? 1 : -1) * sweep * i / n;
      out.push_back({s.centre.x + s.radius * std::cos(a), s.centre.y + s.radius * std::sin(a)});
    }
  }
  return out;
}

DrillGeometry BuildDrillGeometry(const Sizes& s) {
  using K = Dimension::Kind;
  DrillGeometry g;
  g.bladeLength = RoundHalfEven(s.р3);
  g.shoulderAt = s.р2;
  g.overallLength = s.р4;
  g.shankDiameter = s.р5;
  g.chamfer = s.р6;
  g.tipThickness = s.р7;
  g.filletRadius = s.р8;
  g.taperHalfAngle = s.р9 / 2;
  g.pointHalfAngle = s.р10 / 2;
  g.sideRelief = s.р11;
  g.wedgeAngle = s.р12;
  g.land = s.р13;
  g.width = s.р1;
  g.neckRadius = s.р5 / 2 - s.р6;

  const double L3 = g.bladeLength, L2 = s.р2, L4 = s.р4, R5 = s.р5 / 2, c6 = s.р6, R = s.р8;
  const double rN = g.neckRadius, w = s.р1 / 2, t7 = s.р7 / 2;
  const double alpha = Rad(g.taperHalfAngle), beta = Rad(g.pointHalfAngle);
  g.pointLength = std::tan(beta) > 0 ? w / std::tan(beta) : 0;
  const double Lp = g.pointLength;
  auto violation = [&](std::string code, std::string sizes, std::string message) {
    g.violations.push_back({std::move(code), std::move(sizes), std::move(message)});
  };

  // Sizes that are no lengths or angles of a part.
  for (int n : {1, 2, 4, 5, 6, 7, 13})
    if (!(s.at(n) > 0))
      violation("not-positive", kSizeNames[n - 1],
                std::string(kSizeNames[n - 1]) + " = " + N(s.at(n)) + ": размер должен быть больше нуля");
  if (!(L3 > 0))
    violation("no-blade", "р3",
              "р3 = " + N(s.р3) + " записан на чертеже как «" + N(L3) + "»: у пера нет длины");
  if (!(R >= 0)) violation("not-positive", "р8", "R р8 = " + N(R) + ": радиус не может быть отрицательным");
  const struct {
    int n;
    double value, below;
  } angles[] = {{9, s.р9 / 2, 90}, {10, s.р10 / 2, 90}, {11, s.р11, 90}, {12, s.р12, 180}};
  for (const auto& a : angles)
    if (!(a.value > 0 && a.value < a.below))
      violation("angle", kSizeNames[a.n - 1],
                std::string(kSizeNames[a.n - 1]) + " = " + N(s.at(a.n)) + "°: такого угла у сверла быть не может");
  // (р5/2 − р6 may come out a rounding error above zero when they are equal.)
  if (!(rN > 1e-9 * std::abs(s.р5)))
    violation("neck", "р5, р6",
              "шейка без толщины: р5/2 − р6 = " + N(rN) + " (р5 = " + N(s.р5) + ", р6 = " + N(c6) + ")");
  if (!(L3 < L2))
    violation("blade-length", "р3, р2",
              "перо р3 = " + N(L3) + " не короче длины до уступа р2 = " + N(L2));
  if (!(L2 + c6 < L4 - c6))
    violation("shank-length", "р2, р4, р6",
              "хвостовику от уступа р2 = " + N(L2) + " до конца р4 = " + N(L4) +
                  " не хватает длины на две фаски р6 = " + N(c6));
  if (!(Lp < L3))
    violation("point-length", "р1, р10",
              "заточка (р10 = " + N(s.р10) + "°, ширина р1 = " + N(s.р1) + ") длиннее пера р3 = " + N(L3));

  // --- Main view: the thickness across the width ----------------------------
  const double h3 = g.halfThickness(L3);
  const double step = rN - h3;
  // The fillet R р8, tangent to the face and to the neck's end face x = р3.
  const double ca = std::cos(alpha), sa = std::sin(alpha);
  const Vec2 C{L3 - R, g.halfThickness(L3 - R) + R / ca};
  const Vec2 T1{C.x + R * sa, C.y - R * ca};  // on the face
  std::optional<Vec2> filletCentre;
  Path top;
  top.start({0, t7});
  if (step <= 0) {
    violation("blade-over-neck", "р7, р9, р3, р5, р6",
              "перо у шейки толщиной " + N(2 * h3) + " (р7 + 2·р3·tg(р9/2)) не тоньше шейки Ø" + N(2 * rN) +
                  " (р5 − 2·р6): ступени для скругления R р8 = " + N(R) + " нет");
    top.line({L3, h3});
    top.line({L3, rN});
  } else if (R <= 0) {
    top.line({L3, h3});
    top.line({L3, rN});
  } else {
    if (!(T1.x > 0))
      violation("fillet-length", "р8, р3", "скругление R р8 = " + N(R) + " длиннее пера р3 = " + N(L3));
    filletCentre = C;
    top.line(T1);
    if (C.y <= rN) {
      top.arc(C, {L3, C.y}, true);
      top.line({L3, rN});
    } else {
      violation("fillet-step", "р8",
                "R р8 = " + N(R) + " больше ступени " + N(step) +
                    " между пером и шейкой (р5/2 − р6 − р7/2 − р3·tg(р9/2)): помещается R не больше " +
                    N(step * ca / (1 - sa)));
      const double e = std::asin(std::clamp((rN - C.y) / R, -1.0, 1.0));
      top.arc(C, {C.x + R * std::cos(e), rN}, true);
    }
  }
  top.line({L2, rN});
  top.line({L2 + c6, R5});
  top.line({L4 - c6, R5});
  top.line({L4, rN});
  top.line({L4, 0});
  g.mainView.outline = MirroredAboutAxis(top.segments());
  // The lips' outer corners, the circles where the chamfers meet the neck
  // and the shank: lines across the view.
  auto across = [](double x, double half) { return std::pair<Vec2, Vec2>{{x, half}, {x, -half}}; };
  if (Lp > 0 && Lp < L3) g.mainView.edges.push_back(across(Lp, g.halfThickness(Lp)));
  g.mainView.edges.push_back(across(L2, rN));
  g.mainView.edges.push_back(across(L2 + c6, R5));
  g.mainView.edges.push_back(across(L4 - c6, R5));
  {
    auto& d = g.mainView.dimensions;
    d.push_back(Dim("р3", K::Horizontal, {0, t7}, {L3, rN}, L3));
    d.push_back(Dim("р6", K::Horizontal, {L4 - c6, R5}, {L4, rN}, c6));
    d.push_back(Dim("р4", K::Horizontal, {0, t7}, {L4, rN}, L4));
    d.push_back(Dim("р5", K::Vertical, {L4 - c6, R5}, {L4 - c6, -R5}, s.р5));
    d.push_back(Dim("р2", K::Horizontal, {0, -t7}, {L2, -rN}, L2));  // below the drill, as on the sheet
    d.push_back(Dim("р7", K::Vertical, {0, t7}, {0, -t7}, s.р7));
    if (filletCentre) {
      const double mid = (-kPi / 2 + alpha + std::min(0.0, std::asin(std::clamp((rN - C.y) / R, -1.0, 1.0)))) / 2;
      d.push_back(Dim("р8", K::Radius, C, {C.x + R * std::cos(mid), C.y + R * std::sin(mid)}, R));
    }
    // A piece of the face ahead of the fillet (any length: the face's
    // direction is what is measured).
    double xa = L3 > 0 ? L3 / 2 : 1;
    if (filletCentre && T1.x > 0) xa = std::min(xa, T1.x);
    d.push_back(Angle("р9/2", {0, t7}, {xa, g.halfThickness(xa)}, {0, 0}, {L4, 0}, g.taperHalfAngle));
  }
  g.faceRoughnessAt = {L3 / 4, g.halfThickness(L3 / 4)};
  g.sectionAAx = 7 * L3 / 12;

  // --- View B: the blade's face, the width --------------------------------
  g.viewBBreakX = L2 + L3 / 3;
  const double xB = std::min(g.viewBBreakX, L4);
  Path face;
  face.start({0, 0});
  face.line({std::min(Lp, L3), std::min(w, L3 * std::tan(beta))});
  face.line({L3, w});
  face.line({L3, rN});
  face.line({std::min(L2, xB), rN});
  if (xB > L2) face.line({std::min(L2 + c6, xB), rN + std::min(c6, xB - L2)});
  if (xB > L2 + c6) face.line({std::min(L4 - c6, xB), R5});
  if (xB > L4 - c6) face.line({xB, R5 - (xB - (L4 - c6))});
  face.line({xB, 0}, xB < L4);
  g.viewB.outline = MirroredAboutAxis(face.segments());
  if (xB > L2) g.viewB.edges.push_back(across(L2, rN));
  if (xB > L2 + c6) g.viewB.edges.push_back(across(L2 + c6, R5));
  if (xB > L4 - c6 && xB < L4) g.viewB.edges.push_back(across(L4 - c6, R5));
  g.viewB.dimensions.push_back(Angle("р10/2", {0, 0}, {Lp, w}, {0, 0}, {xB, 0}, g.pointHalfAngle));
  g.viewB.dimensions.push_back(Dim("р1", K::Vertical, {Lp, w}, {Lp, -w}, s.р1));
  // Б-Б: square to the lip below the axis, through its middle.
  g.sectionBBAt = {Lp / 2, -w / 2};
  g.sectionBBDirection = {std::sin(beta), std::cos(beta)};

  // --- Section А-А: the blade at sectionAAx -------------------------------
  {
    const double hA = g.halfThickness(g.sectionAAx);
    const double tr = std::tan(Rad(s.р11));
    const double inward = (2 * hA - s.р13) * tr;  // how far the relief takes the side in
    if (!(g.sectionAAx > Lp && (!filletCentre || g.sectionAAx < T1.x)))
      violation("section-aa-place", "р3",
                "сечение А-А (7/12 р3 = " + N(g.sectionAAx) + " от вершины) не попадает на прямую часть пера");
    if (!(s.р13 < 2 * hA))
      violation("land-aa", "р13",
                "ленточка р13 = " + N(s.р13) + " не меньше толщины пера " + N(2 * hA) + " в сечении А-А");
    else if (!(inward < 2 * w))
      violation("relief-aa", "р11, р13, р1",
                "задние грани (р11 = " + N(s.р11) + "°) в сечении А-А сходятся: перо шириной р1 = " + N(s.р1) +
                    " уже, чем " + N(inward));
    Path p;
    p.start({-w, hA});
    p.line({-w, hA - s.р13});
    p.line({-w + inward, -hA});
    p.line({w, -hA});
    p.line({w, -hA + s.р13});
    p.line({w - inward, hA});
    p.line({-w, hA});
    g.sectionAA.outline.segments = p.segments();
    g.sectionAA.dimensions.push_back(Angle("р11", {-w, hA - s.р13}, {-w + inward, -hA}, {0, hA}, {0, -hA}, s.р11));
    g.sectionAA.dimensions.push_back(Dim("р13", K::Vertical, {-w, hA}, {-w, hA - s.р13}, s.р13));
  }

  // --- Section Б-Б: the lip's wedge ----------------------------------------
  {
    const double xm = g.sectionBBAt.x;
    const double hm = g.halfThickness(xm);
    const double slope = std::sin(beta) * std::tan(alpha);  // the faces rise along the cut
    const Vec2 E{0, hm};                                      // the lip's edge, unblunted
    const double tl = std::hypot(1.0, slope);
    const Vec2 dT{1 / tl, slope / tl};                 // along the rake face, into the blade
    const Vec2 dF = Rotated(dT, -Rad(s.р12));          // along the flank
    const Vec2 bottom{0, -hm}, dBottom{1 / tl, -slope / tl};
    const Vec2 F = std::abs(std::sin(Rad(s.р12))) > 1e-12 ? Meet(E, dF, bottom, dBottom) : E;
    const double landAt = std::sin(Rad(s.р12) / 2) > 0 ? s.р13 / 2 / std::sin(Rad(s.р12) / 2) : 0;
    const Vec2 A = E + landAt * dT, B = E + landAt * dF;
    if (!(landAt < Length(F - E)))
      violation("land-bb", "р13, р12",
                "фаска р13 = " + N(s.р13) + " в сечении Б-Б шире клина р12 = " + N(s.р12) + "° при толщине пера " +
                    N(2 * hm));
    const double sB = std::max(F.x, A.x) + 2 * hm;
    Path p;
    p.start(A);
    p.line({sB, hm + slope * sB});
    p.line({sB, -hm - slope * sB}, true);
    p.line(F);
    p.line(B);
    p.line(A);
    g.sectionBB.outline.segments = p.segments();
    g.sectionBB.dimensions.push_back(Angle("р12", A, {sB, hm + slope * sB}, B, F, s.р12));
    g.sectionBB.dimensions.push_back(Dim("р13", K::Aligned, A, B, s.р13));
  }

  // The body of revolution.
  g.revolvedProfile = {{L3, 0}, {L3, rN}, {L2, rN}, {L2 + c6, R5}, {L4 - c6, R5}, {L4, rN}, {L4, 0}};

  // Odd proportions that still make a part.
  if (s.р7 > s.р1)
    g.notes.push_back({"tip-over-width", "р7, р1",
                       "перемычка на вершине р7 = " + N(s.р7) + " толще ширины пера р1 = " + N(s.р1)});
  if (2 * h3 > s.р1 && !(s.р7 > s.р1))
    g.notes.push_back({"blade-over-width", "р7, р9, р3, р1",
                       "перо у шейки толщиной " + N(2 * h3) + " толще своей ширины р1 = " + N(s.р1)});
  return g;
}

}  // namespace virdal::geometry
