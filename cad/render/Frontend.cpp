#include "Frontend.h"

#include "LinePattern.h"
#include "Limits.h"
#include "TextMetrics.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace virdal::render {

double LineWidthMm(int lineWeight) { return lineWeight < 0 ? 0.25 : lineWeight / 100.0; }

namespace {

using cad::Entity;
using cad::Point;

using cad::Compose;

QPainterPath PathOf(const cad::Outline& outline) {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (const cad::OutlineStep& s : outline) {
    const QPointF a(s.p[0].x, s.p[0].y), b(s.p[1].x, s.p[1].y), c(s.p[2].x, s.p[2].y);
    switch (s.kind) {
      case cad::OutlineStep::Kind::Move: path.moveTo(a); break;
      case cad::OutlineStep::Kind::Line: path.lineTo(a); break;
      case cad::OutlineStep::Kind::Quad: path.quadTo(a, b); break;
      case cad::OutlineStep::Kind::Cubic: path.cubicTo(a, b, c); break;
      case cad::OutlineStep::Kind::Close: path.closeSubpath(); break;
    }
  }
  return path;
}

// What an enclosing insert or dimension hands to entities drawn ByBlock.
struct Context {
  cad::Transform transform;
  int colour = 7;
  std::string lineType = cad::kLineTypeContinuous;
  int lineWeight = 25;
  std::string blockLayer;  // the insert's layer, for entities on layer "0"
  int depth = 0;
};

constexpr int kMaxBlockDepth = 16;  // a block that inserts itself stops here

class Frontend {
 public:
  Frontend(const cad::Drawing& d, const RenderOptions& o) : d_(d), o_(o) {}

  DisplayList Run() {
    out_.sheet = QRectF(d_.limitsMin.x, d_.limitsMin.y, d_.limitsMax.x - d_.limitsMin.x,
                        d_.limitsMax.y - d_.limitsMin.y);
    if (!(out_.sheet.width() > 0 && out_.sheet.height() > 0 && std::isfinite(out_.sheet.width()) &&
          std::isfinite(out_.sheet.height())))
      out_.sheet = QRectF(0, 0, 841, 594);
    // What is drawn: the sheet and a sheet's size around it, enough for the
    // screen zoomed out; farther out nothing is seen, so nothing is made.
    const double m = std::max(out_.sheet.width(), out_.sheet.height());
    clip_ = out_.sheet.adjusted(-m, -m, m, m);
    Context top;
    for (const Entity& e : d_.entities) {
      if (Full()) break;
      Draw(e, top);
    }
    return std::move(out_);
  }

 private:
  // Past the budget of points or of entities the rest of the drawing is left out.
  bool Full() {
    if (points_ > cad::limits::kMaxDrawnPoints || drawn_ > cad::limits::kMaxDrawnEntities)
      out_.incomplete = true;
    return out_.incomplete;
  }

  void Draw(const Entity& e, const Context& ctx) {
    if (Full()) return;
    ++drawn_;
    if (o_.skipNonPlotting && o_.scheme == ColourScheme::Paper) {
      const std::string& layerName = e.layer == "0" && !ctx.blockLayer.empty() ? ctx.blockLayer : e.layer;
      if (const cad::Layer* l = d_.findLayer(layerName); l && !l->plot) return;
    }
    const int aci = cad::ResolveColour(d_, e, ctx.colour, ctx.blockLayer);
    const QColor colour = SchemeColour(aci, o_.scheme);
    const std::string lineType = cad::ResolveLineType(d_, e, ctx.lineType, ctx.blockLayer);
    const int weight = cad::ResolveLineWeight(d_, e, ctx.lineWeight, ctx.blockLayer);
    const double width = LineWidthMm(weight);

    std::visit(
        [&](const auto& s) {
          using T = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<T, cad::Line>) {
            Stroke({s.a, s.b}, false, ctx, colour, width, lineType);
          } else if constexpr (std::is_same_v<T, cad::Arc>) {
            StrokeArc(s.centre, s.radius, s.startAngle, cad::ArcSpan(s), ctx, colour, width, lineType);
          } else if constexpr (std::is_same_v<T, cad::Circle>) {
            StrokeArc(s.centre, s.radius, 0, 360, ctx, colour, width, lineType);
          } else if constexpr (std::is_same_v<T, cad::Solid>) {
            QPolygonF corners;
            for (const Point& p : s.corners) corners << Map(ctx, p);
            FillPrim f{ClipPolygon(corners, clip_), colour};
            if (f.polygon.size() < 3) return;
            points_ += static_cast<std::size_t>(f.polygon.size());
            out_.items.emplace_back(std::move(f));
          } else if constexpr (std::is_same_v<T, cad::Spline>) {
            const std::size_t spans = s.controlPoints.size() > 3 ? s.controlPoints.size() - 3 : 1;
            const int perSpan = static_cast<int>(
                std::clamp<std::size_t>(cad::limits::kMaxCurvePoints / spans, 1, 24));
            Stroke(cad::SplinePolyline(s, perSpan), false, ctx, colour, width, lineType);
          } else if constexpr (std::is_same_v<T, cad::Polyline>) {
            Stroke(s.vertices, s.closed, ctx, colour, width, lineType);
          } else if constexpr (std::is_same_v<T, cad::Hatch>) {
            // The pattern's lines, cut to the loops, each a solid line.
            for (const cad::Line& l : cad::HatchSegments(s, cad::limits::kMaxDashesPerEntity)) {
              if (Full()) return;
              Stroke({l.a, l.b}, false, ctx, colour, width, cad::kLineTypeContinuous);
            }
          } else if constexpr (std::is_same_v<T, cad::Text>) {
            Place(cad::LayoutText(d_, s, ctx.transform), colour);
          } else if constexpr (std::is_same_v<T, cad::MText>) {
            Place(cad::LayoutMText(d_, s, ctx.transform), colour);
          } else if constexpr (std::is_same_v<T, cad::Insert>) {
            const cad::Block* block = d_.findBlock(s.block);
            if (!block || ctx.depth >= kMaxBlockDepth) return;
            Context inner = Inner(e, ctx, aci, lineType, weight);
            inner.transform = Compose(ctx.transform, cad::InsertTransform(s, *block));
            for (const Entity& child : block->entities) Draw(child, inner);
          } else if constexpr (std::is_same_v<T, cad::Dimension>) {
            const Context inner = Inner(e, ctx, aci, lineType, weight);
            for (const Entity& part : cad::DimensionGeometry(d_, s)) Draw(part, inner);
          }
        },
        e.shape);
  }

  Context Inner(const Entity& e, const Context& ctx, int aci, const std::string& lineType, int weight) const {
    Context inner = ctx;
    inner.colour = aci;
    inner.lineType = lineType;
    inner.lineWeight = weight;
    inner.blockLayer = e.layer == "0" && !ctx.blockLayer.empty() ? ctx.blockLayer : e.layer;
    inner.depth = ctx.depth + 1;
    return inner;
  }

  static QPointF Map(const Context& ctx, Point p) {
    const Point q = ctx.transform.apply(p);
    return {q.x, q.y};
  }

  // An arc in chords close enough to the curve at the size it is drawn, over
  // the part of it that comes near the drawn area only: an arc of any radius
  // costs what is seen of it.
  void StrokeArc(Point c, double r, double start, double span, const Context& ctx, const QColor& colour,
                 double width, const std::string& lineType) {
    r = std::abs(r);
    const cad::Transform& t = ctx.transform;
    const double det = t.a * t.e - t.b * t.d;
    const double scale = std::sqrt(std::abs(det));
    std::vector<std::pair<double, double>> parts{{0, span}};  // degrees from `start`
    if (std::abs(det) > 0 && std::isfinite(det)) {
      // The drawn area as a disc, taken back into the arc's own coordinates
      // (its radius over the map's smallest stretch covers it).
      const QPointF centre = clip_.center();
      const double radius = std::hypot(clip_.width(), clip_.height()) / 2;
      const double cx = centre.x() - t.c, cy = centre.y() - t.f;
      const Point q{(t.e * cx - t.b * cy) / det, (-t.d * cx + t.a * cy) / det};
      const double n2 = t.a * t.a + t.b * t.b + t.d * t.d + t.e * t.e;
      const double minStretch = std::sqrt(std::max(0.0, n2 / 2 - std::sqrt(std::max(0.0, n2 * n2 / 4 - det * det))));
      const double R = minStretch > 0 ? radius / minStretch : std::numeric_limits<double>::infinity();
      const double d = std::hypot(q.x - c.x, q.y - c.y);
      if (std::isfinite(R) && std::isfinite(d) && d + r > R) {
        if (d > r + R || r > d + R) return;
        // Points of the circle within R of q: those within ±α of the
        // direction to q (1 − cos α = (R² − (r − d)²) / 2rd, taken through
        // the sine so that it holds for radii far beyond the sheet).
        const double x = (R - (r - d)) * (R + (r - d)) / (2 * r * d);
        const double alpha = std::min(180.0, 2 * std::asin(std::min(1.0, std::sqrt(std::max(0.0, x / 2)))) *
                                                 180 / std::numbers::pi * 1.01 + 1e-9);
        if (alpha < 180) {
          const double towards = std::atan2(q.y - c.y, q.x - c.x) * 180 / std::numbers::pi;
          double from = std::fmod(towards - alpha - start, 360.0);
          if (from < 0) from += 360;
          parts.clear();
          for (double o : {from - 360, from}) {
            const double lo = std::max(0.0, o), hi = std::min(span, o + 2 * alpha);
            if (hi > lo) parts.emplace_back(lo, hi);
          }
          if (parts.empty()) return;
        }
      }
    }
    const double drawnR = r * (scale > 0 ? scale : 1);
    // The angle of a chord that strays `chordTolerance` from the curve.
    const double step = drawnR > o_.chordTolerance
                            ? 4 * std::asin(std::sqrt(o_.chordTolerance / (2 * drawnR))) * 180 / std::numbers::pi
                            : 45;
    const bool whole = parts.size() == 1 && parts[0].first == 0 && parts[0].second == span;
    const double mmPerDegree = drawnR * std::numbers::pi / 180;
    for (const auto& [lo, hi] : parts) {
      const double want = std::max(std::ceil((hi - lo) / step), std::ceil(8 * (hi - lo) / 360));
      const int n = static_cast<int>(
          std::clamp(want, 1.0, static_cast<double>(cad::limits::kMaxCurvePoints / parts.size())));
      std::vector<Point> pts;
      pts.reserve(static_cast<std::size_t>(n) + 1);
      for (int i = 0; i <= n; ++i) {
        const double a = (start + lo + (hi - lo) * i / n) * std::numbers::pi / 180;
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
      }
      // A circle is closed; a part of an arc keeps the dashes it has on the whole.
      Stroke(std::move(pts), whole && span >= 360, ctx, colour, width, lineType, lo * mmPerDegree,
             span * mmPerDegree);
    }
  }

  // `along`: how far the points start along the whole curve, `wholeLength`
  // its length (negative: the points are the whole curve).
  void Stroke(std::vector<Point> pts, bool closed, const Context& ctx, const QColor& colour, double width,
              const std::string& lineType, double along = 0, double wholeLength = -1) {
    QPolygonF poly;
    poly.reserve(static_cast<qsizetype>(pts.size()) + 1);
    for (const Point& p : pts) poly << Map(ctx, p);
    if (poly.size() < 2) return;
    if (closed) poly << poly.front();
    const cad::LineType* lt = d_.findLineType(lineType);
    std::vector<QPolygonF> lines;
    if (!lt || lt->pattern.empty()) {
      for (PolylinePiece& piece : ClipPolyline(poly, clip_)) lines.push_back(std::move(piece.points));
    } else {
      // Patterns are in sheet units, scaled by the drawing's line type scale.
      std::vector<double> pattern = lt->pattern;
      const double k = d_.lineTypeScale > 0 ? d_.lineTypeScale : 1;
      for (double& v : pattern) v *= k;
      lines = DashPolyline(poly, pattern, std::max(0.5, width), clip_, cad::limits::kMaxDashesPerEntity, along,
                           wholeLength);
    }
    for (QPolygonF& line : lines) {
      points_ += static_cast<std::size_t>(line.size());
      out_.items.emplace_back(LinePrim{std::move(line), colour, width, false});
    }
  }

  // The part of a convex polygon inside `r` (Sutherland–Hodgman).
  static QPolygonF ClipPolygon(QPolygonF poly, const QRectF& r) {
    for (const QPointF& p : poly)
      if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return {};
    if (r.contains(poly.boundingRect())) return poly;
    auto edge = [&](auto inside, auto cross) {
      QPolygonF out;
      for (int i = 0; i < poly.size(); ++i) {
        const QPointF a = poly[i], b = poly[(i + 1) % poly.size()];
        if (inside(a)) out << a;
        if (inside(a) != inside(b)) out << cross(a, b);
      }
      poly = std::move(out);
    };
    auto atX = [](QPointF a, QPointF b, double x) { return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x())); };
    auto atY = [](QPointF a, QPointF b, double y) { return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y); };
    edge([&](QPointF p) { return p.x() >= r.left(); }, [&](QPointF a, QPointF b) { return atX(a, b, r.left()); });
    edge([&](QPointF p) { return p.x() <= r.right(); }, [&](QPointF a, QPointF b) { return atX(a, b, r.right()); });
    edge([&](QPointF p) { return p.y() >= r.top(); }, [&](QPointF a, QPointF b) { return atY(a, b, r.top()); });
    edge([&](QPointF p) { return p.y() <= r.bottom(); }, [&](QPointF a, QPointF b) { return atY(a, b, r.bottom()); });
    return poly;
  }

  // One primitive a line of the text, its runs with their outlines.
  void Place(cad::TextLayout layout, const QColor& colour) {
    std::vector<TextPrim> lines(layout.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      lines[i].line = std::move(layout.lines[i]);
      lines[i].colour = colour;
    }
    for (cad::TextRun& r : layout.runs) {
      if (r.line >= lines.size()) continue;
      const QColor c = r.colour > 0 && r.colour < 256 ? SchemeColour(r.colour, o_.scheme) : colour;
      QPainterPath path = PathOf(cad::RunOutline(r));
      lines[r.line].runs.push_back({std::move(r), std::move(path), c});
    }
    for (TextPrim& t : lines) {
      if (t.runs.empty()) continue;
      QRectF box;
      for (const GlyphRun& r : t.runs) box |= r.outline.controlPointRect();
      if (!box.intersects(clip_)) continue;
      for (const GlyphRun& r : t.runs) points_ += static_cast<std::size_t>(r.outline.elementCount());
      out_.items.emplace_back(std::move(t));
    }
  }

  const cad::Drawing& d_;
  const RenderOptions& o_;
  DisplayList out_;
  QRectF clip_;
  std::size_t points_ = 0;
  std::size_t drawn_ = 0;
};

}  // namespace

DisplayList RenderDrawing(const cad::Drawing& drawing, const RenderOptions& options) {
  try {
    return Frontend(drawing, options).Run();
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(kOutOfMemoryMessage);
  }
}

}  // namespace virdal::render
