#include "LinePattern.h"

#include <QLineF>

#include <cmath>

namespace virdal::render {

std::vector<QPolygonF> DashPolyline(const QPolygonF& line, const std::vector<double>& pattern,
                                    double dotLength) {
  // Element lengths along the line and whether each one is drawn.
  std::vector<std::pair<double, bool>> elems;
  double period = 0;
  bool anyDash = false;
  for (double e : pattern) {
    const double len = e == 0 ? dotLength : std::abs(e);
    if (len <= 0) continue;
    elems.emplace_back(len, e >= 0);
    period += len;
    anyDash = anyDash || e >= 0;
  }
  double total = 0;
  for (int i = 1; i < line.size(); ++i) total += QLineF(line[i - 1], line[i]).length();
  if (elems.empty() || !anyDash || total < period || line.size() < 2) return {line};

  std::vector<QPolygonF> dashes;
  std::size_t elem = 0;
  double left = elems[0].first;  // length still to go in the current element
  QPolygonF current;
  if (elems[0].second) current << line[0];
  for (int i = 1; i < line.size(); ++i) {
    const QPointF a = line[i - 1], b = line[i];
    const double segLen = QLineF(a, b).length();
    double pos = 0;
    while (segLen - pos > left) {
      pos += left;
      const QPointF p = a + (b - a) * (pos / segLen);
      if (elems[elem].second) {
        current << p;
        dashes.push_back(current);
        current.clear();
      }
      elem = (elem + 1) % elems.size();
      left = elems[elem].first;
      if (elems[elem].second) current << p;
    }
    left -= segLen - pos;
    if (elems[elem].second) current << b;
  }
  if (current.size() >= 2) dashes.push_back(current);
  return dashes;
}

}  // namespace virdal::render
