#pragma once
// Line types as dashes: a pattern of dash and gap lengths laid along a
// polyline, continuing across its vertices; and polylines clipped to the part
// of the sheet that is drawn, so that a line of any length costs only what
// can be seen of it.

#include <QPolygonF>
#include <QRectF>

#include <cstddef>
#include <vector>

namespace virdal::render {

// A visible part of a polyline: its points and how far along the whole
// polyline it starts.
struct PolylinePiece {
  QPolygonF points;
  double start = 0;
};

// The parts of `line` inside `clip`, in order. A polyline wholly inside is
// one piece, its own points.
std::vector<PolylinePiece> ClipPolyline(const QPolygonF& line, const QRectF& clip);

// `pattern`: lengths in sheet units, > 0 a dash, < 0 a gap, 0 a dot (drawn as
// a dash of `dotLength`). Returns the dashes as solid polylines. An empty or
// all-gap pattern, or a polyline shorter than one period of the pattern (the
// drafting rule for short centre lines), gives the polyline itself.
std::vector<QPolygonF> DashPolyline(const QPolygonF& line, const std::vector<double>& pattern,
                                    double dotLength = 0.5);

// The same for the part of `line` inside `clip` only, laid out as on the whole
// line (a dash that crosses the clip's edge is cut there). At most `maxDashes`
// dashes: a pattern too fine for that (far below what a device can show) draws
// the visible parts solid. When `line` is a part of a longer curve, `offset`
// is how far along the curve it starts and `wholeLength` the curve's length
// (negative: `line` is the whole).
std::vector<QPolygonF> DashPolyline(const QPolygonF& line, const std::vector<double>& pattern,
                                    double dotLength, const QRectF& clip, std::size_t maxDashes,
                                    double offset = 0, double wholeLength = -1);

}  // namespace virdal::render
