#include "Frontend.h"

#include "LinePattern.h"
#include "TextLayout.h"

#include <QTransform>

#include <cmath>
#include <numbers>

namespace virdal::render {

double LineWidthMm(int lineWeight) { return lineWeight < 0 ? 0.25 : lineWeight / 100.0; }

namespace {

using cad::Entity;
using cad::Point;

cad::Transform Compose(const cad::Transform& outer, const cad::Transform& inner) {
  cad::Transform t;
  t.a = outer.a * inner.a + outer.b * inner.d;
  t.b = outer.a * inner.b + outer.b * inner.e;
  t.c = outer.a * inner.c + outer.b * inner.f + outer.c;
  t.d = outer.d * inner.a + outer.e * inner.d;
  t.e = outer.d * inner.b + outer.e * inner.e;
  t.f = outer.d * inner.c + outer.e * inner.f + outer.f;
  return t;
}

QTransform ToQt(const cad::Transform& t) { return QTransform(t.a, t.d, t.b, t.e, t.c, t.f); }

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
            Place(LayoutText(s, WidthFactor(s.style) * s.widthFactor, colour), ctx);
          } else if constexpr (std::is_same_v<T, cad::MText>) {
            const ColourScheme scheme = o_.scheme;
            Place(LayoutMText(s, WidthFactor(s.style),
                              [&](int runAci) {
                                return runAci > 0 && runAci < 256 ? SchemeColour(runAci, scheme) : colour;
                              }),
                  ctx);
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

  double WidthFactor(const std::string& style) const {
    const cad::TextStyle* st = d_.findTextStyle(style.empty() ? d_.currentTextStyle : style);
    return st && st->widthFactor > 0 ? st->widthFactor : 1;
  }

  // Moves runs laid out in a text's own frame through the insert's transform.
  void Place(std::vector<TextPrim> runs, const Context& ctx) {
    const QTransform t = ToQt(ctx.transform);
    const bool identity = t.isIdentity();
    for (TextPrim& r : runs) {
      if (!identity) {
        const QPointF o = r.origin;
        const double a = r.rotation * std::numbers::pi / 180;
        const QPointF dir = t.map(o + QPointF(std::cos(a), std::sin(a))) - t.map(o);
        const QPointF up = t.map(o + QPointF(-std::sin(a), std::cos(a))) - t.map(o);
        r.origin = t.map(o);
        r.rotation = std::atan2(dir.y(), dir.x()) * 180 / std::numbers::pi;
        const double hk = std::hypot(up.x(), up.y());
        const double wk = std::hypot(dir.x(), dir.y());
        r.height *= hk;
        if (hk > 0) r.widthFactor *= wk / hk;
      }
      out_.items.emplace_back(std::move(r));
    }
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
