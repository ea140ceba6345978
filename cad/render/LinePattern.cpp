#include "cad/render/LinePattern.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace virdal::render {

namespace {

// The part [t0, t1] of the segment a → b inside `r` (Liang–Barsky); false
// when none of it is.
bool ClipSegment(QPointF a, QPointF b, const QRectF& r, double& t0, double& t1) {
  if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()))
    return false;
  t0 = 0;
  t1 = 1;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > t1) return false;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return false;
      if (t < t1) t1 = t;
    }
  }
  return t0 <= t1;
}

QPointF At(QPointF a, QPointF b, double t) { return t == 0 ? a : t == 1 ? b : a + (b - a) * t; }

struct Element {
  double length;
  bool drawn;
};

// The pattern's elements, its period and whether it draws anything.
std::vector<Element> Elements(const std::vector<double>& pattern, double dotLength, double& period) {
  std::vector<Element> elems;
  period = 0;
  bool anyDash = false;
  for (double e : pattern) {
    const double len = e == 0 ? dotLength : std::abs(e);
    if (!(len > 0) || !std::isfinite(len)) continue;
    elems.push_back({len, e >= 0});
    period += len;
    anyDash = anyDash || e >= 0;
  }
  if (!anyDash || !(period > 0) || !std::isfinite(period)) elems.clear();
  return elems;
}

double Length(const QPolygonF& line) {
  double total = 0;
  for (int i = 1; i < line.size(); ++i) total += QLineF(line[i - 1], line[i]).length();
  return total;
}

// Lays the pattern along `piece`, which starts `phase` into a period.
void Dash(const QPolygonF& piece, const std::vector<Element>& elems, double phase,
          std::vector<QPolygonF>& dashes) {
  std::size_t elem = 0;
  for (std::size_t i = 0; i + 1 < elems.size() && phase >= elems[elem].length; ++i) {
    phase -= elems[elem].length;
    ++elem;
  }
  phase = std::min(phase, elems[elem].length * 0.999);
  double left = elems[elem].length - phase;  // still to go in the current element
  QPolygonF current;
  if (elems[elem].drawn) current << piece[0];
  for (int i = 1; i < piece.size(); ++i) {
    const QPointF a = piece[i - 1], b = piece[i];
    const double segLen = QLineF(a, b).length();
    double pos = 0;
    while (segLen - pos > left) {
      pos += left;
      const QPointF p = a + (b - a) * (pos / segLen);
      if (elems[elem].drawn) {
        current << p;
        dashes.push_back(current);
        current.clear();
      }
      elem = (elem + 1) % elems.size();
      left = elems[elem].length;
      if (elems[elem].drawn) current << p;
    }
    left -= segLen - pos;
    if (elems[elem].drawn) current << b;
  }
  if (current.size() >= 2) dashes.push_back(current);
}

}  // namespace

std::vector<PolylinePiece> ClipPolyline(const QPolygonF& line, const QRectF& clip) {
  std::vector<PolylinePiece> pieces;
  if (line.size() < 2) return pieces;
  bool open = false;  // the last piece goes on with the next segment
  double along = 0;
  for (int i = 1; i < line.size(); ++i) {
    const QPointF a = line[i - 1], b = line[i];
    const double segLen = QLineF(a, b).length();
    if (!std::isfinite(segLen)) {
      open = false;
      continue;
    }
    double t0 = 0, t1 = 1;
    if (ClipSegment(a, b, clip, t0, t1)) {
      if (!open || t0 > 0) {
        pieces.push_back({QPolygonF{At(a, b, t0)}, along + segLen * t0});
      }
      pieces.back().points << At(a, b, t1);
      open = t1 == 1;
    } else {
      open = false;
    }
    along += segLen;
  }
  return pieces;
}

std::vector<QPolygonF> DashPolyline(const QPolygonF& line, const std::vector<double>& pattern,
                                    double dotLength) {
  double period = 0;
  const std::vector<Element> elems = Elements(pattern, dotLength, period);
  if (elems.empty() || line.size() < 2 || Length(line) < period) return {line};
  std::vector<QPolygonF> dashes;
  Dash(line, elems, 0, dashes);
  return dashes;
}

std::vector<QPolygonF> DashPolyline(const QPolygonF& line, const std::vector<double>& pattern,
                                    double dotLength, const QRectF& clip, std::size_t maxDashes,
                                    double offset, double wholeLength) {
  std::vector<PolylinePiece> pieces = ClipPolyline(line, clip);
  double period = 0;
  const std::vector<Element> elems = Elements(pattern, dotLength, period);
  std::vector<QPolygonF> out;
  auto solid = [&] {
    out.clear();
    for (PolylinePiece& p : pieces) out.push_back(std::move(p.points));
    return out;
  };
  if (elems.empty() || pieces.empty() || (wholeLength >= 0 ? wholeLength : Length(line)) < period) return solid();
  // A dash or gap for every element of every period seen: bounded before any is made.
  double visible = 0;
  for (const PolylinePiece& p : pieces) visible += Length(p.points);
  const double count = std::ceil(visible / period + pieces.size()) * static_cast<double>(elems.size());
  if (!(count <= static_cast<double>(maxDashes))) return solid();
  for (const PolylinePiece& p : pieces) Dash(p.points, elems, std::fmod(offset + p.start, period), out);
  return out;
}

}  // namespace virdal::render
