// Hatch patterns and the lines of a hatch cut to its loops.

#include "Model.h"

#include "Ascii.h"

#include <algorithm>
#include <cmath>

namespace virdal::cad {

namespace {

double Dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }

Point Rotated(Point p, double degrees) {
  const Point u = Direction(degrees);
  return {p.x * u.x - p.y * u.y, p.x * u.y + p.y * u.x};
}

// The lines of one family of the hatch: the first index, the count, the
// spacing across them and the unit normal. False for a family with no lines.
struct Family {
  Point along, normal;
  double first = 0, step = 0;
  long long count = 0;
};

bool FamilyOf(const Hatch& h, const HatchLine& l, Family& f) {
  f.along = Direction(l.angle);
  f.normal = {-f.along.y, f.along.x};
  f.step = Dot(l.offset, f.normal);
  if (!(std::abs(f.step) > 1e-9) || !std::isfinite(f.step)) return false;
  double lo = 1e300, hi = -1e300;
  for (const auto& loop : h.loops)
    for (const Point& p : loop) {
      const double v = Dot(p, f.normal);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  if (lo > hi) return false;
  const double c0 = Dot(l.base, f.normal);
  const double s = std::abs(f.step);
  const double k0 = std::ceil((lo - c0) / s), k1 = std::floor((hi - c0) / s);
  if (!(k1 >= k0)) return false;
  f.first = c0 + k0 * s;
  f.step = s;
  const double n = k1 - k0 + 1;
  f.count = n > 1e12 ? static_cast<long long>(1e12) : static_cast<long long>(n);
  return true;
}

}  // namespace

bool IsKnownHatchPattern(const std::string& name) { return AsciiUpper(name) == "ANSI31"; }

std::vector<HatchLine> HatchPatternLines(const std::string& name, double scale, double angle) {
  if (!IsKnownHatchPattern(name)) return {};
  // acad.pat: *ANSI31 — 45, 0,0, 0,3.175 (the offset across the line, in the
  // line's own direction).
  HatchLine l;
  l.angle = NormalAngle(45 + angle);
  l.base = {0, 0};
  l.offset = Rotated(Point{0, 3.175 * scale}, l.angle);
  return {l};
}

double HatchLineCount(const Hatch& h) {
  double n = 0;
  for (const HatchLine& l : h.lines) {
    Family f;
    if (FamilyOf(h, l, f)) n += static_cast<double>(f.count);
  }
  return n;
}

std::vector<Line> HatchSegments(const Hatch& h, std::size_t maxSegments) {
  std::vector<Line> out;
  std::vector<double> cuts;
  for (const HatchLine& l : h.lines) {
    Family f;
    if (!FamilyOf(h, l, f)) continue;
    for (long long k = 0; k < f.count && out.size() < maxSegments; ++k) {
      const double c = f.first + static_cast<double>(k) * f.step;
      cuts.clear();
      // Where the line crosses each edge; a vertex on the line counts as
      // lying below it, so that a line through a vertex is cut there once.
      for (const auto& loop : h.loops)
        for (std::size_t i = 0; i < loop.size(); ++i) {
          const Point a = loop[i], b = loop[(i + 1) % loop.size()];
          const double da = Dot(a, f.normal) - c, db = Dot(b, f.normal) - c;
          if ((da > 0) == (db > 0)) continue;
          const Point x = a + (b - a) * (da / (da - db));
          cuts.push_back(Dot(x, f.along));
        }
      std::sort(cuts.begin(), cuts.end());
      const Point foot = f.normal * c;
      for (std::size_t i = 0; i + 1 < cuts.size() && out.size() < maxSegments; i += 2)
        if (cuts[i + 1] - cuts[i] > 1e-9) out.push_back({foot + f.along * cuts[i], foot + f.along * cuts[i + 1]});
    }
  }
  return out;
}

double LoopArea2(const std::vector<Point>& loop) {
  double a = 0;
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const Point p = loop[i], q = loop[(i + 1) % loop.size()];
    a += p.x * q.y - p.y * q.x;
  }
  return a;
}

Point HatchSeedPoint(const Hatch& h) {
  // The middle of the first piece of a horizontal line through the middle
  // of the loops' height.
  Hatch probe;
  probe.loops = h.loops;
  double lo = 1e300, hi = -1e300;
  for (const auto& loop : h.loops)
    for (const Point& p : loop) {
      lo = std::min(lo, p.y);
      hi = std::max(hi, p.y);
    }
  if (lo <= hi && hi - lo > 1e-9) {
    HatchLine l;
    l.angle = 0;
    l.base = {0, (lo + hi) / 2};
    l.offset = {0, (hi - lo) * 4};
    probe.lines = {l};
    const std::vector<Line> pieces = HatchSegments(probe, 1);
    if (!pieces.empty()) return (pieces[0].a + pieces[0].b) * 0.5;
  }
  for (const auto& loop : h.loops)
    if (!loop.empty()) return loop.front();
  return {};
}

double SectionHatchScale(double areaMm2) {
  const double side = std::sqrt(std::max(0.0, std::isfinite(areaMm2) ? areaMm2 : 0.0));
  const double spacing = std::clamp(std::round(side / 10 * 2) / 2, 1.0, 10.0);
  return spacing / 3.175;
}

}  // namespace virdal::cad
