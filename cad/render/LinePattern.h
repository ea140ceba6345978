#pragma once
// Line types as dashes: a pattern of dash and gap lengths laid along a
// polyline, continuing across its vertices.

#include <QPolygonF>

#include <vector>

namespace virdal::render {

// `pattern`: lengths in sheet units, > 0 a dash, < 0 a gap, 0 a dot (drawn as
// a dash of `dotLength`). Returns the dashes as solid polylines. An empty or
// all-gap pattern, or a polyline shorter than one period of the pattern (the
// drafting rule for short centre lines), gives the polyline itself.
std::vector<QPolygonF> DashPolyline(const QPolygonF& line, const std::vector<double>& pattern,
                                    double dotLength = 0.5);

}  // namespace virdal::render
