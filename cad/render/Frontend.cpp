#include "Frontend.h"

#include "LinePattern.h"
#include "TextMetrics.h"

#include <QTransform>

#include <cmath>
#include <numbers>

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
    if (!(out_.sheet.width() > 0 && out_.sheet.height() > 0)) out_.sheet = QRectF(0, 0, 841, 594);
    Context top;
    for (const Entity& e : d_.entities) Draw(e, top);
    return std::move(out_);
  }

 private:
  void Draw(const Entity& e, const Context& ctx) {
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
            Stroke(ArcPoints(s.centre, s.radius, s.startAngle, cad::ArcSpan(s), ctx), false, ctx,
                   colour, width, lineType);
          } else if constexpr (std::is_same_v<T, cad::Circle>) {
            auto pts = ArcPoints(s.centre, s.radius, 0, 360, ctx);
            Stroke(std::move(pts), true, ctx, colour, width, lineType);
          } else if constexpr (std::is_same_v<T, cad::Solid>) {
            FillPrim f;
            for (const Point& p : s.corners) f.polygon << Map(ctx, p);
            f.colour = colour;
            out_.items.emplace_back(std::move(f));
          } else if constexpr (std::is_same_v<T, cad::Spline>) {
            Stroke(cad::SplinePolyline(s, 24), false, ctx, colour, width, lineType);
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

  // Points along an arc, close enough to the curve at the size it is drawn.
  std::vector<Point> ArcPoints(Point c, double r, double start, double span, const Context& ctx) const {
    const double scale = std::sqrt(std::abs(ctx.transform.a * ctx.transform.e - ctx.transform.b * ctx.transform.d));
    const double drawnR = std::abs(r) * (scale > 0 ? scale : 1);
    int n = 8;
    if (drawnR > o_.chordTolerance) {
      const double step = 2 * std::acos(std::max(-1.0, 1 - o_.chordTolerance / drawnR));
      n = std::clamp(static_cast<int>(std::ceil(span * std::numbers::pi / 180 / step)), 8, 2048);
    }
    std::vector<Point> pts;
    pts.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
      const double a = (start + span * i / n) * std::numbers::pi / 180;
      pts.push_back({c.x + std::abs(r) * std::cos(a), c.y + std::abs(r) * std::sin(a)});
    }
    return pts;
  }

  void Stroke(std::vector<Point> pts, bool closed, const Context& ctx, const QColor& colour, double width,
              const std::string& lineType) {
    QPolygonF poly;
    poly.reserve(static_cast<qsizetype>(pts.size()) + 1);
    for (const Point& p : pts) poly << Map(ctx, p);
    if (poly.size() < 2) return;
    if (closed) poly << poly.front();
    const cad::LineType* lt = d_.findLineType(lineType);
    if (!lt || lt->pattern.empty()) {
      out_.items.emplace_back(LinePrim{poly, colour, width, false});
      return;
    }
    // Patterns are in sheet units, scaled by the drawing's line type scale.
    std::vector<double> pattern = lt->pattern;
    const double k = d_.lineTypeScale > 0 ? d_.lineTypeScale : 1;
    for (double& v : pattern) v *= k;
    for (QPolygonF& dash : DashPolyline(poly, pattern, std::max(0.5, width)))
      out_.items.emplace_back(LinePrim{std::move(dash), colour, width, false});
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
    for (TextPrim& t : lines)
      if (!t.runs.empty()) out_.items.emplace_back(std::move(t));
  }

  const cad::Drawing& d_;
  const RenderOptions& o_;
  DisplayList out_;
};

}  // namespace

DisplayList RenderDrawing(const cad::Drawing& drawing, const RenderOptions& options) {
  return Frontend(drawing, options).Run();
}

}  // namespace virdal::render
