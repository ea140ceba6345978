// The drawn content of dimensions: what goes into a dimension's block and what
// the screen shows. Arrowheads are filled, the text sits above the dimension
// line (or beside it when the line is too short), in the look of Russian
// drawing standards.

#include "cad/Model.h"
#include "cad/TextMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <tuple>

namespace virdal::cad {

namespace {

constexpr double kArrowHalfWidth = 1.0 / 6.0;  // of the arrow length
constexpr double kCharWidth = 0.7;              // of the text height, without the font

Point Perp(Point v) { return {-v.y, v.x}; }
double Dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
Point Unit(Point v) {
  const double l = Length(v);
  if (!(l > 1e-12) || !std::isfinite(l)) return {1, 0};
  return v * (1.0 / l);
}

struct Builder {
  const DimStyle& style;
  std::vector<Entity> out;
  double textWidthFactor = 1;  // of the style's text style

  Entity base(int colour) const {
    Entity e;
    e.layer = "0";
    e.colour = colour;
    e.lineType = kLineTypeByBlock;
    e.lineWeight = kWeightByBlock;
    return e;
  }
  void line(Point a, Point b, int colour) {
    Entity e = base(colour);
    e.shape = Line{a, b};
    out.push_back(std::move(e));
  }
  // A filled arrowhead with its tip at `tip`, its body along `back` (unit).
  void arrow(Point tip, Point back) {
    const Point p = Perp(back) * (style.arrowSize * kArrowHalfWidth);
    const Point b = tip + back * style.arrowSize;
    Entity e = base(style.dimLineColour);
    e.shape = Solid{{tip, b + p, b - p}};
    out.push_back(std::move(e));
  }
  void text(Point at, double rotation, const std::string& raw, Attachment att) {
    Entity e = base(style.textColour);
    MText m;
    m.insert = at;
    m.height = style.textHeight;
    m.rotation = rotation;
    m.text = raw;
    m.style = style.textStyle;
    m.attachment = att;
    e.shape = std::move(m);
    out.push_back(std::move(e));
  }
};

// Width of a dimension text in the drafting font, for deciding whether it
// fits between the arrows and how long its shelf is; a rough width when the
// font cannot be read (the drawing is still made).
double TextWidth(const std::string& raw, double height, double widthFactor) {
  try {
    return MTextAdvance(raw, height, widthFactor);
  } catch (const FontError&) {
  }
  double w = 0;
  for (const MTextRun& r : ParseMText(raw, height)) {
    auto chars = [](const std::string& s) {
      size_t n = 0;
      for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
      return static_cast<double>(n);
    };
    if (r.stacked)
      w += std::max(chars(r.upper), chars(r.lower)) * r.heightFactor;
    else
      w += chars(r.text) * r.heightFactor;
  }
  return w * height * kCharWidth * widthFactor;
}

// A rotation that keeps the text readable (never upside down): in (-90, 90].
double Readable(double degrees) {
  double a = NormalAngle(degrees);
  if (a > 90.0 + 1e-9 && a <= 270.0 + 1e-9) a -= 180.0;
  if (a > 270.0) a -= 360.0;
  return a;
}

// The dimension line d1–d2 with arrows, extension lines from p1, p2 and the
// text: the linear and aligned dimensions share it.
void LinearGeometry(Builder& g, Point p1, Point p2, Point u, Point location, const std::string& text) {
  const DimStyle& st = g.style;
  const Point n = Perp(u);
  const Point d1 = p1 + n * Dot(location - p1, n);
  const Point d2 = p2 + n * Dot(location - p2, n);
  for (auto [p, d] : {std::pair{p1, d1}, std::pair{p2, d2}}) {
    const double off = Dot(d - p, n);
    if (std::abs(off) < 1e-9) continue;
    const Point s = n * (off > 0 ? 1.0 : -1.0);
    if (std::abs(off) > st.extOffset) g.line(p + s * st.extOffset, d + s * st.extBeyond, st.extLineColour);
  }
  const double len = Distance(d1, d2);
  const Point along = len > 1e-12 ? Unit(d2 - d1) : u;
  const double textWidth = TextWidth(text, st.textHeight, g.textWidthFactor);
  const bool arrowsInside = len >= 2.4 * st.arrowSize;
  const bool textInside = arrowsInside && len >= textWidth + 2.2 * st.arrowSize;
  if (arrowsInside) {
    g.line(d1, d2, st.dimLineColour);
    g.arrow(d1, along);
    g.arrow(d2, along * -1.0);
  } else {
    // Arrows outside, pointing in, with the line carried past them.
    const double tail = 2 * st.arrowSize;
    g.line(d1 - along * tail, d2 + along * tail, st.dimLineColour);
    g.arrow(d1, along * -1.0);
    g.arrow(d2, along);
  }
  const double rotation = Readable(AngleOf(along));
  const Point up = Direction(rotation + 90);
  Point mid = (d1 + d2) * 0.5;
  if (!textInside) {
    // Beside the line, on the side where the location was picked (the second
    // origin's side when it was picked between them).
    const double t = Dot(location - d1, along);
    const bool before = t < 0;
    const double reach = (arrowsInside ? st.arrowSize : 2 * st.arrowSize) + st.textGap + textWidth / 2;
    mid = before ? d1 - along * reach : d2 + along * reach;
    const Point shelfFrom = before ? d1 - along * (reach - textWidth / 2) : d2 + along * (reach - textWidth / 2);
    const Point shelfTo = before ? mid - along * (textWidth / 2) : mid + along * (textWidth / 2);
    g.line(before ? (arrowsInside ? d1 : d1 - along * 2 * st.arrowSize) : (arrowsInside ? d2 : d2 + along * 2 * st.arrowSize),
           shelfFrom, st.dimLineColour);
    g.line(shelfFrom, shelfTo, st.dimLineColour);
  }
  if (st.textAbove)
    g.text(mid + up * st.textGap, rotation, text, Attachment::BottomCentre);
  else
    g.text(mid, rotation, text, Attachment::MiddleCentre);
}

void RadiusGeometry(Builder& g, const Dimension& dim, const std::string& text) {
  const DimStyle& st = g.style;
  const Point c = dim.p1;
  const Point a = dim.p2;
  const double r = Distance(c, a);
  const Point out = Unit(a - c);
  const Point L = dim.location;
  const double textWidth = TextWidth(text, st.textHeight, g.textWidthFactor);
  const bool outside = Distance(c, L) > r;
  if (outside) {
    // Leader from the arc out to the text, arrow on the arc pointing at it
    // from outside, a shelf under the text.
    g.line(a, L, st.dimLineColour);
    g.arrow(a, Unit(L - a));
  } else {
    g.line(c, a, st.dimLineColour);
    g.arrow(a, out * -1.0);
  }
  const bool right = L.x >= (outside ? a.x : c.x);
  const Point shelfEnd = L + Point{right ? textWidth : -textWidth, 0};
  if (outside) g.line(L, shelfEnd, st.dimLineColour);
  const Point mid = (L + shelfEnd) * 0.5;
  g.text(mid + Point{0, st.textGap}, 0, text, Attachment::BottomCentre);
}

// The point where the lines a–b and c–d cross; nullopt when parallel.
std::optional<Point> Intersection(Point a, Point b, Point c, Point d) {
  const Point r = b - a, s = d - c;
  const double den = r.x * s.y - r.y * s.x;
  const double scale = Length(r) * Length(s);
  if (!(std::abs(den) > 1e-12 * scale) || !std::isfinite(den)) return std::nullopt;
  const double t = ((c.x - a.x) * s.y - (c.y - a.y) * s.x) / den;
  return a + r * t;
}

}  // namespace

// The sector of the angle between the two lines that holds `location`:
// start and end ray angles, counter-clockwise. Shared with the interpreter's
// measurement through AngularSector.
bool AngularSector(const Dimension& dim, Point& vertex, double& start, double& end) {
  const auto v = Intersection(dim.p1, dim.p2, dim.p3, dim.p4);
  if (!v) return false;
  vertex = *v;
  const double a1 = AngleOf(dim.p2 - dim.p1), a2 = AngleOf(dim.p4 - dim.p3);
  double rays[4] = {a1, NormalAngle(a1 + 180), a2, NormalAngle(a2 + 180)};
  std::sort(rays, rays + 4);
  const double at = AngleOf(dim.location - vertex);
  for (int i = 0; i < 4; ++i) {
    const double s = rays[i], e = rays[(i + 1) % 4];
    const double span = NormalAngle(e - s);
    if (NormalAngle(at - s) <= span) {
      start = s;
      end = e;
      return true;
    }
  }
  start = rays[0];
  end = rays[1];
  return true;
}

std::string DimensionText(const Drawing& d, const Dimension& dim) {
  const DimStyle* st = d.findDimStyle(dim.style);
  const int decimals = st ? std::clamp(st->decimals, 0, 8) : 2;
  const char sep = st ? st->decimalSeparator : ',';
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, std::isfinite(dim.measurement) ? dim.measurement : 0.0);
  std::string value = buf;
  if (value.find('.') != std::string::npos) {
    while (value.back() == '0') value.pop_back();
    if (value.back() == '.') value.pop_back();
  }
  if (value == "-0") value = "0";
  for (char& c : value)
    if (c == '.') c = sep;
  if (dim.kind == DimKind::Angular) value += "%%d";
  if (dim.kind == DimKind::Radius) value = "R" + value;
  if (dim.text.empty()) return value;
  std::string out = dim.text;
  const size_t at = out.find("<>");
  if (at != std::string::npos) out.replace(at, 2, value);
  return out;
}

std::vector<Entity> DimensionGeometry(const Drawing& d, const Dimension& dim) {
  static const DimStyle kDefault{};
  const DimStyle* found = d.findDimStyle(dim.style);
  DimStyle st = found ? *found : kDefault;
  if (st.textStyle.empty()) st.textStyle = d.currentTextStyle;
  Builder g{st, {}};
  if (const TextStyle* ts = d.findTextStyle(st.textStyle); ts && ts->widthFactor > 0) g.textWidthFactor = ts->widthFactor;
  const std::string text = DimensionText(d, dim);
  switch (dim.kind) {
    case DimKind::Linear:
      LinearGeometry(g, dim.p1, dim.p2, Direction(dim.angle), dim.location, text);
      break;
    case DimKind::Aligned:
      LinearGeometry(g, dim.p1, dim.p2, Unit(dim.p2 - dim.p1), dim.location, text);
      break;
    case DimKind::Radius:
      RadiusGeometry(g, dim, text);
      break;
    case DimKind::Angular: {
      Point v;
      double s = 0, e = 0;
      if (!AngularSector(dim, v, s, e)) break;
      const double r = Distance(v, dim.location);
      if (!(r > 1e-9)) break;
      // Extension lines where a line does not reach the arc: each bounding
      // ray of the sector lies along one of the two lines, whichever order
      // the sector has them in; the extension runs along that line from its
      // end nearer the arc out to the arc — through the vertex when the arc
      // lies on the far side of it, as AutoCAD draws the opposite angle.
      auto along = [](double ray, Point a, Point b) {
        const double d = NormalAngle(ray - AngleOf(b - a));
        return std::min({d, std::abs(d - 180), 360 - d}) < 1e-6;
      };
      const bool swapped = !along(s, dim.p1, dim.p2) && along(s, dim.p3, dim.p4);
      const std::tuple<Point, Point, double> sides[2] = {
          {swapped ? dim.p3 : dim.p1, swapped ? dim.p4 : dim.p2, s},
          {swapped ? dim.p1 : dim.p3, swapped ? dim.p2 : dim.p4, e}};
      for (const auto& [a, b, ray] : sides) {
        const Point u = Direction(ray);
        const double ta = Dot(a - v, u), tb = Dot(b - v, u);
        const double lo = std::min(ta, tb), hi = std::max(ta, tb);
        if (r > hi + 1e-9)
          g.line(v + u * (hi + st.extOffset), v + u * (r + st.extBeyond), st.extLineColour);
        else if (r < lo - 1e-9)
          g.line(v + u * (lo - st.extOffset), v + u * (r - st.extBeyond), st.extLineColour);
      }
      Arc arc{v, r, s, e};
      const double span = ArcSpan(arc);
      const double arcLength = r * span * std::numbers::pi / 180.0;
      Entity e0 = g.base(st.dimLineColour);
      const Point ps = ArcStart(arc), pe = ArcEnd(arc);
      if (arcLength >= 2.4 * st.arrowSize) {
        e0.shape = arc;
        g.out.push_back(std::move(e0));
        g.arrow(ps, Direction(s + 90));
        g.arrow(pe, Direction(e - 90));
      } else {
        const double extra = 2 * st.arrowSize / r * 180.0 / std::numbers::pi;
        e0.shape = Arc{v, r, NormalAngle(s - extra), NormalAngle(e + extra)};
        g.out.push_back(std::move(e0));
        g.arrow(ps, Direction(s - 90));
        g.arrow(pe, Direction(e + 90));
      }
      // The text outside the arc at its middle, its foot toward the arc.
      const double mid = s + span / 2;
      const double rotation = Readable(mid - 90);
      const bool flipped = std::abs(NormalAngle(rotation - (mid - 90))) > 1;
      const Point outward = Direction(mid);
      g.text(v + outward * (r + st.textGap), rotation, text, flipped ? Attachment::TopCentre : Attachment::BottomCentre);
      break;
    }
  }
  return std::move(g.out);
}

}  // namespace virdal::cad
