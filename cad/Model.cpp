#include "cad/Model.h"

#include "cad/Ascii.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace virdal::cad {

namespace {

template <class T>
const T* FindByName(const std::vector<T>& items, const std::string& name) {
  for (const T& item : items)
    if (SameName(item.name, name)) return &item;
  return nullptr;
}
}  // namespace

double Length(Point v) { return std::hypot(v.x, v.y); }
double Distance(Point a, Point b) { return Length(b - a); }
double NormalAngle(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  double a = std::fmod(degrees, 360.0);
  if (a < 0) a += 360.0;
  if (a >= 360.0) a -= 360.0;
  return a;
}
double AngleOf(Point v) { return NormalAngle(std::atan2(v.y, v.x) * 180.0 / std::numbers::pi); }
Point Direction(double degrees) {
  const double r = degrees * std::numbers::pi / 180.0;
  return {std::cos(r), std::sin(r)};
}

// --- drawing ------------------------------------------------------------------

const Layer* Drawing::findLayer(const std::string& name) const { return FindByName(layers, name); }
const LineType* Drawing::findLineType(const std::string& name) const {
  return FindByName(lineTypes, name);
}
const TextStyle* Drawing::findTextStyle(const std::string& name) const {
  return FindByName(textStyles, name);
}
const DimStyle* Drawing::findDimStyle(const std::string& name) const {
  return FindByName(dimStyles, name);
}
const Block* Drawing::findBlock(const std::string& name) const { return FindByName(blocks, name); }

Entity& Drawing::add(Entity entity) {
  entity.handle = nextHandle++;
  entities.push_back(std::move(entity));
  return entities.back();
}

std::size_t Drawing::erase(const std::vector<std::uint64_t>& handles) {
  std::vector<std::uint64_t> sorted = handles;
  std::sort(sorted.begin(), sorted.end());
  auto gone = [&](const Entity& e) { return std::binary_search(sorted.begin(), sorted.end(), e.handle); };
  const std::size_t templateCount = std::min(templateEntities, entities.size());
  const std::size_t templateGone = static_cast<std::size_t>(
      std::count_if(entities.begin(), entities.begin() + static_cast<std::ptrdiff_t>(templateCount), gone));
  const auto kept = std::remove_if(entities.begin(), entities.end(), gone);
  const std::size_t n = static_cast<std::size_t>(entities.end() - kept);
  entities.erase(kept, entities.end());
  templateEntities = templateCount - templateGone;
  return n;
}

const Entity* Drawing::findEntity(std::uint64_t handle) const {
  // Handles grow with the entities, so a binary search finds most; fall back
  // to a scan for drawings read from files.
  auto it = std::lower_bound(entities.begin(), entities.end(), handle,
                             [](const Entity& e, std::uint64_t h) { return e.handle < h; });
  if (it != entities.end() && it->handle == handle) return &*it;
  for (const Entity& e : entities)
    if (e.handle == handle) return &e;
  return nullptr;
}

// --- properties -------------------------------------------------------------

namespace {
const Layer* LayerOf(const Drawing& d, const Entity& e, const std::string& blockLayer) {
  if (!blockLayer.empty() && e.layer == "0") return d.findLayer(blockLayer);
  return d.findLayer(e.layer);
}
}  // namespace

int ResolveColour(const Drawing& d, const Entity& e, int byBlock, const std::string& blockLayer) {
  if (e.colour == kColourByBlock) return byBlock;
  if (e.colour == kColourByLayer) {
    const Layer* l = LayerOf(d, e, blockLayer);
    return l ? std::abs(l->colour) : 7;
  }
  return e.colour;
}

std::string ResolveLineType(const Drawing& d, const Entity& e, const std::string& byBlock,
                            const std::string& blockLayer) {
  if (SameName(e.lineType, kLineTypeByBlock)) return byBlock;
  if (SameName(e.lineType, kLineTypeByLayer) || e.lineType.empty()) {
    const Layer* l = LayerOf(d, e, blockLayer);
    return l ? l->lineType : std::string(kLineTypeContinuous);
  }
  return e.lineType;
}

int ResolveLineWeight(const Drawing& d, const Entity& e, int byBlock, const std::string& blockLayer) {
  int w = e.lineWeight;
  if (w == kWeightByBlock) return byBlock;
  if (w == kWeightByLayer) {
    const Layer* l = LayerOf(d, e, blockLayer);
    w = l ? l->lineWeight : 25;
  }
  return w < 0 ? 25 : w;
}

Transform InsertTransform(const Insert& ins, const Block& block) {
  const Point u = Direction(ins.rotation);
  Transform t;
  t.a = u.x * ins.xScale;
  t.b = -u.y * ins.yScale;
  t.d = u.y * ins.xScale;
  t.e = u.x * ins.yScale;
  const Point base = {t.a * block.base.x + t.b * block.base.y, t.d * block.base.x + t.e * block.base.y};
  t.c = ins.insert.x - base.x;
  t.f = ins.insert.y - base.y;
  return t;
}

// --- arcs -----------------------------------------------------------------

std::optional<Arc> ArcThroughPoints(Point s, Point m, Point e) {
  const double ax = m.x - s.x, ay = m.y - s.y, bx = e.x - s.x, by = e.y - s.y;
  const double det = 2 * (ax * by - ay * bx);
  const double scale = std::max({std::abs(ax), std::abs(ay), std::abs(bx), std::abs(by)});
  if (!(scale > 0) || !std::isfinite(det) || std::abs(det) <= 1e-12 * scale * scale) return std::nullopt;
  const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
  const Point c = {s.x + (by * a2 - ay * b2) / det, s.y + (ax * b2 - bx * a2) / det};
  Arc arc;
  arc.centre = c;
  arc.radius = Distance(c, s);
  if (!std::isfinite(arc.radius)) return std::nullopt;
  const bool ccw = det > 0;
  arc.startAngle = AngleOf((ccw ? s : e) - c);
  arc.endAngle = AngleOf((ccw ? e : s) - c);
  return arc;
}

Point ArcStart(const Arc& a) { return a.centre + Direction(a.startAngle) * a.radius; }
Point ArcEnd(const Arc& a) { return a.centre + Direction(a.endAngle) * a.radius; }
double ArcSpan(const Arc& a) {
  const double s = NormalAngle(a.endAngle - a.startAngle);
  return s <= 0 ? 360.0 : s;
}

// --- splines ----------------------------------------------------------------

namespace {

// Cubic B-spline basis functions N_{i,3}(u) for all i, by Cox–de Boor.
void Basis(const std::vector<double>& knots, int count, double u, std::vector<double>& out) {
  const int p = 3;
  const int m = static_cast<int>(knots.size()) - 1;
  std::vector<double> n(static_cast<size_t>(m), 0.0);
  for (int i = 0; i < m; ++i) {
    if (knots[i] <= u && u < knots[i + 1]) n[i] = 1;
  }
  // The parameter end belongs to the last non-empty span.
  if (u >= knots[m]) {
    for (int i = m - 1; i >= 0; --i)
      if (knots[i] < knots[i + 1]) {
        n[i] = 1;
        break;
      }
  }
  for (int k = 1; k <= p; ++k) {
    for (int i = 0; i + k < m; ++i) {
      double v = 0;
      const double d1 = knots[i + k] - knots[i];
      const double d2 = knots[i + k + 1] - knots[i + 1];
      if (d1 > 0) v += (u - knots[i]) / d1 * n[i];
      if (d2 > 0) v += (knots[i + k + 1] - u) / d2 * n[i + 1];
      n[i] = v;
    }
  }
  out.assign(n.begin(), n.begin() + count);
}

Point Evaluate(const Spline& s, double u, std::vector<double>& basis) {
  const int count = static_cast<int>(s.controlPoints.size());
  Basis(s.knots, count, u, basis);
  Point p;
  for (int i = 0; i < count; ++i) p = p + s.controlPoints[i] * basis[i];
  return p;
}

// Solves A·x = b in place (Gaussian elimination, partial pivoting); false when
// the matrix is singular.
bool Solve(std::vector<std::vector<double>>& a, std::vector<Point>& b) {
  const size_t n = b.size();
  for (size_t col = 0; col < n; ++col) {
    size_t pivot = col;
    for (size_t r = col + 1; r < n; ++r)
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    if (!(std::abs(a[pivot][col]) > 1e-14)) return false;
    std::swap(a[col], a[pivot]);
    std::swap(b[col], b[pivot]);
    for (size_t r = 0; r < n; ++r) {
      if (r == col) continue;
      const double f = a[r][col] / a[col][col];
      if (f == 0) continue;
      for (size_t c = col; c < n; ++c) a[r][c] -= f * a[col][c];
      b[r] = b[r] - b[col] * f;
    }
  }
  for (size_t r = 0; r < n; ++r) b[r] = b[r] * (1.0 / a[r][r]);
  return true;
}

Point Unit(Point v) {
  const double l = Length(v);
  if (!(l > 0) || !std::isfinite(l)) return {0, 0};
  return v * (1.0 / l);
}

}  // namespace

Spline SplineFromFitPoints(std::vector<Point> fit, Point startDirection, Point endDirection) {
  Spline s;
  s.fitPoints = fit;
  s.startTangent = Unit(startDirection);
  s.endTangent = Unit(endDirection);
  std::vector<Point> q;
  for (const Point& p : fit) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return s;
    if (q.empty() || Distance(q.back(), p) > 1e-9) q.push_back(p);
  }
  if (q.size() < 2) return s;
  // Chord-length parameters on [0, 1].
  const size_t n = q.size() - 1;
  std::vector<double> u(n + 1, 0.0);
  double total = 0;
  for (size_t i = 1; i <= n; ++i) total += Distance(q[i - 1], q[i]);
  if (!(total > 0) || !std::isfinite(total)) return s;
  for (size_t i = 1; i <= n; ++i) u[i] = u[i - 1] + Distance(q[i - 1], q[i]) / total;
  u[n] = 1;
  // A natural end takes the direction of its first or last chord.
  const Point d0 = (s.startTangent == Point{0, 0} ? Unit(q[1] - q[0]) : s.startTangent) * total;
  const Point dn = (s.endTangent == Point{0, 0} ? Unit(q[n] - q[n - 1]) : s.endTangent) * total;

  // Clamped knots: 0,0,0,0, u1 … u(n-1), 1,1,1,1; n + 3 control points.
  std::vector<double> knots = {0, 0, 0, 0};
  for (size_t i = 1; i < n; ++i) knots.push_back(u[i]);
  knots.insert(knots.end(), {1, 1, 1, 1});
  const size_t count = n + 3;
  std::vector<Point> cp(count);
  cp[0] = q[0];
  cp[count - 1] = q[n];
  cp[1] = q[0] + d0 * ((knots[4] - knots[1]) / 3.0);
  cp[count - 2] = q[n] - dn * ((knots[count + 2] - knots[count - 1]) / 3.0);
  if (n > 1) {
    // Interior fit points fix the control points 2 … n.
    const size_t unknowns = n - 1;
    std::vector<std::vector<double>> a(unknowns, std::vector<double>(unknowns, 0.0));
    std::vector<Point> b(unknowns);
    std::vector<double> basis;
    for (size_t k = 1; k < n; ++k) {
      Basis(knots, static_cast<int>(count), u[k], basis);
      Point rhs = q[k];
      for (size_t i = 0; i < count; ++i) {
        if (i >= 2 && i <= n)
          a[k - 1][i - 2] = basis[i];
        else
          rhs = rhs - cp[i] * basis[i];
      }
      b[k - 1] = rhs;
    }
    if (!Solve(a, b)) return s;
    for (size_t i = 0; i < unknowns; ++i) cp[i + 2] = b[i];
  }
  s.controlPoints = std::move(cp);
  s.knots = std::move(knots);
  return s;
}

std::vector<Point> SplinePolyline(const Spline& s, int perSpan) {
  const size_t count = s.controlPoints.size();
  if (count < 4 || s.knots.size() != count + 4 || s.degree != 3) return s.fitPoints;
  perSpan = std::clamp(perSpan, 1, 1000);
  std::vector<Point> out;
  std::vector<double> basis;
  for (size_t span = 3; span < count; ++span) {
    const double a = s.knots[span], b = s.knots[span + 1];
    if (!(b > a)) continue;
    for (int k = 0; k < perSpan; ++k) out.push_back(Evaluate(s, a + (b - a) * k / perSpan, basis));
  }
  out.push_back(s.controlPoints.back());
  if (!out.empty()) out.front() = s.controlPoints.front();
  return out;
}

// --- texts ------------------------------------------------------------------

std::string ExpandControlCodes(const std::string& t) {
  std::string out;
  out.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '%' && i + 2 < t.size() && t[i + 1] == '%') {
      const char c = AsciiLower(t[i + 2]);
      const char* rep = nullptr;
      if (c == 'c') rep = "\u00D8";
      else if (c == 'd') rep = "\u00B0";
      else if (c == 'p') rep = "\u00B1";
      else if (c == '%') rep = "%";
      if (rep) {
        out += rep;
        i += 2;
        continue;
      }
    }
    out += t[i];
  }
  return out;
}

std::vector<MTextRun> ParseMText(const std::string& t, double height) {
  struct State {
    double factor = 1;
    int colour = -1;
  };
  std::vector<MTextRun> runs;
  std::vector<State> stack{State{}};
  std::string current;
  auto flush = [&] {
    if (current.empty()) return;
    MTextRun r;
    r.text = ExpandControlCodes(current);
    r.heightFactor = stack.back().factor;
    r.colour = stack.back().colour;
    runs.push_back(std::move(r));
    current.clear();
  };
  // The argument of a code, up to ";" (or the end).
  auto argument = [&](size_t& i) {
    std::string a;
    while (i < t.size() && t[i] != ';') a += t[i++];
    if (i < t.size()) ++i;  // the ";"
    return a;
  };
  size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '{') {
      flush();
      stack.push_back(stack.back());
      ++i;
    } else if (c == '}') {
      flush();
      if (stack.size() > 1) stack.pop_back();
      ++i;
    } else if (c == '\\' && i + 1 < t.size()) {
      const char code = t[i + 1];
      i += 2;
      switch (code) {
        case '\\': case '{': case '}':
          current += code;
          break;
        case 'P': {
          flush();
          MTextRun br;
          br.text = "\n";
          br.heightFactor = stack.back().factor;
          br.colour = stack.back().colour;
          runs.push_back(std::move(br));
          break;
        }
        case 'H': {
          flush();
          std::string a = argument(i);
          const bool relative = !a.empty() && (a.back() == 'x' || a.back() == 'X');
          if (relative) a.pop_back();
          char* end = nullptr;
          const double v = std::strtod(a.c_str(), &end);
          if (end != a.c_str() && std::isfinite(v) && v > 0) {
            if (relative) stack.back().factor *= v;
            else if (height > 0) stack.back().factor = v / height;
          }
          break;
        }
        case 'C': {
          flush();
          const std::string a = argument(i);
          char* end = nullptr;
          const long v = std::strtol(a.c_str(), &end, 10);
          if (end != a.c_str() && v >= 0 && v <= 256) stack.back().colour = static_cast<int>(v);
          break;
        }
        case 'S': {
          flush();
          const std::string a = argument(i);
          size_t sep = a.find_first_of("^/#");
          MTextRun r;
          r.stacked = true;
          r.heightFactor = stack.back().factor;
          r.colour = stack.back().colour;
          r.upper = ExpandControlCodes(a.substr(0, sep));
          if (sep != std::string::npos) r.lower = ExpandControlCodes(a.substr(sep + 1));
          runs.push_back(std::move(r));
          break;
        }
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': case '~':
          if (code == '~') current += ' ';
          break;
        default:
          // Codes with an argument (\f, \F, \Q, \W, \T, \A …): drop it.
          argument(i);
          break;
      }
    } else {
      current += c;
      ++i;
    }
  }
  flush();
  return runs;
}

}  // namespace virdal::cad
