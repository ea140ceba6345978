#include "cad/SheetCheck.h"

#include "drawing/SheetContract.h"
#include "cad/TextMetrics.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <variant>

namespace virdal::cad {

namespace {

constexpr double kTolerance = 0.01;  // mm: touching is not crossing
constexpr int kMaxDepth = 16;
constexpr double kPi = 3.14159265358979323846;

double Cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
double Dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }

void AddArc(std::vector<Segment>& out, const Transform& t, Point c, double r, double start, double span) {
  const int n = std::clamp(static_cast<int>(std::ceil(span / 5.0)), 2, 72);
  Point prev = t.apply(c + Direction(start) * r);
  for (int i = 1; i <= n; ++i) {
    const Point p = t.apply(c + Direction(start + span * i / n) * r);
    out.push_back({prev, p});
    prev = p;
  }
}

void Collect(const Drawing& d, const Entity& e, const Transform& t, int depth, Primitives& out);

struct Collector {
  const Drawing& d;
  const Transform& t;
  int depth;
  Primitives& out;

  void operator()(const Line& l) { out.segments.push_back({t.apply(l.a), t.apply(l.b)}); }
  void operator()(const Arc& a) { AddArc(out.segments, t, a.centre, a.radius, a.startAngle, ArcSpan(a)); }
  void operator()(const Circle& c) { AddArc(out.segments, t, c.centre, std::abs(c.radius), 0, 360); }
  void operator()(const Solid& s) {
    if (s.corners.size() < 3) return;
    Quad q;
    for (std::size_t i = 0; i < 4; ++i) q.p[i] = t.apply(s.corners[std::min(i, s.corners.size() - 1)]);
    out.areas.push_back(q);
  }
  void operator()(const Spline& s) {
    const std::vector<Point> pts = SplinePolyline(s, 8);
    for (std::size_t i = 1; i < pts.size(); ++i) out.segments.push_back({t.apply(pts[i - 1]), t.apply(pts[i])});
  }
  void operator()(const Polyline& p) {
    for (std::size_t i = 1; i < p.vertices.size(); ++i)
      out.segments.push_back({t.apply(p.vertices[i - 1]), t.apply(p.vertices[i])});
    if (p.closed && p.vertices.size() > 2) out.segments.push_back({t.apply(p.vertices.back()), t.apply(p.vertices.front())});
  }
  void operator()(const Hatch& h) {
    for (const Line& l : HatchSegments(h)) out.segments.push_back({t.apply(l.a), t.apply(l.b)});
  }
  void texts(const TextLayout& layout) {
    for (const TextRun& r : layout.runs)
      if (r.hasInk) out.texts.push_back({r.ink});
    for (const TextLine& l : layout.lines) {
      if (l.text.empty()) continue;
      if (!out.text.empty()) out.text += ' ';
      out.text += l.text;
    }
  }
  void operator()(const Text& x) { texts(LayoutText(d, x, t)); }
  void operator()(const MText& x) { texts(LayoutMText(d, x, t)); }
  void operator()(const Insert& ins) {
    const Block* block = d.findBlock(ins.block);
    if (!block || depth >= kMaxDepth) return;
    const Transform inner = Compose(t, InsertTransform(ins, *block));
    for (const Entity& child : block->entities) Collect(d, child, inner, depth + 1, out);
  }
  void operator()(const Dimension& dim) {
    for (const Entity& part : DimensionGeometry(d, dim)) Collect(d, part, t, depth + 1, out);
  }
};

void Collect(const Drawing& d, const Entity& e, const Transform& t, int depth, Primitives& out) {
  std::visit(Collector{d, t, depth, out}, e.shape);
}

// The span of a quad's corners along an axis.
void Project(const Quad& q, Point axis, double& lo, double& hi) {
  lo = hi = Dot(q.p[0], axis);
  for (int i = 1; i < 4; ++i) {
    const double v = Dot(q.p[i], axis);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
}


std::string Mm(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", std::abs(v) < 0.05 ? 0.0 : v);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

std::string Where(const Box& b) {
  if (b.empty()) return "";
  auto range = [](double lo, double hi) { return Mm(lo) == Mm(hi) ? Mm(lo) : Mm(lo) + "…" + Mm(hi); };
  return "x " + range(b.min.x, b.max.x) + ", y " + range(b.min.y, b.max.y);
}

std::string At(Point p) { return "у точки (" + Mm(p.x) + "; " + Mm(p.y) + ")"; }

Box Intersection(const Box& a, const Box& b) {
  Box r;
  r.min = {std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)};
  r.max = {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)};
  return r;
}

Box BoxOf(const Quad& q) {
  Box b;
  for (const Point& p : q.p) b.add(p);
  return b;
}

// Interior overlap of two boxes, deeper than the tolerance.
bool BoxesMeet(const Box& a, const Box& b) {
  if (a.empty() || b.empty()) return false;
  return a.min.x < b.max.x - kTolerance && b.min.x < a.max.x - kTolerance && a.min.y < b.max.y - kTolerance &&
         b.min.y < a.max.y - kTolerance;
}

struct Item {
  const Entity* entity = nullptr;
  int part = -1;  // index into parts; -1: the template's
  Primitives prim;
  Box box;
  bool outline = false;  // a curve on an outline layer of a view
};

bool IsCurve(const Entity& e) {
  return std::holds_alternative<Line>(e.shape) || std::holds_alternative<Arc>(e.shape) ||
         std::holds_alternative<Circle>(e.shape) || std::holds_alternative<Spline>(e.shape) ||
         std::holds_alternative<Polyline>(e.shape) || std::holds_alternative<Hatch>(e.shape);
}

bool OnOutlineLayer(const Entity& e) {
  for (const std::string& l : OutlineLayers())
    if (l.size() == e.layer.size() &&
        std::equal(l.begin(), l.end(), e.layer.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return true;
  return false;
}

std::string Shorten(const std::string& s) {
  // At most 40 characters of a text in a message.
  std::size_t chars = 0, i = 0;
  for (; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && ++chars > 40) break;
  return i < s.size() ? s.substr(0, i) + "…" : s;
}

class Checker {
 public:
  Checker(const Drawing& d, const std::vector<SheetPart>& parts, const SheetFrame& sheet, bool firstOnly)
      : d_(d), parts_(parts), sheet_(sheet), firstOnly_(firstOnly) {
    items_.reserve(d.entities.size());
    for (const Entity& e : d.entities) {
      Item it;
      it.entity = &e;
      for (std::size_t p = 0; p < parts.size(); ++p)
        if (e.handle >= parts[p].first && e.handle < parts[p].end) it.part = static_cast<int>(p);
      // The template's own entities matter only for their texts.
      if (it.part < 0 && !std::holds_alternative<Text>(e.shape) && !std::holds_alternative<MText>(e.shape)) continue;
      Collect(d, e, Transform{}, 0, it.prim);
      it.box = it.prim.box();
      it.outline = it.part >= 0 && parts[it.part].view && IsCurve(e) && OnOutlineLayer(e);
      items_.push_back(std::move(it));
    }
    zones_ = sheet.zones;
    Box requirements;
    for (const Item& it : items_) {
      if (it.part < 0 || parts_[it.part].view || it.prim.texts.empty()) continue;
      bool inFixed = false;
      for (const SheetZone& z : sheet.zones) inFixed = inFixed || BoxesMeet(it.box, z.box);
      if (!inFixed) requirements.add(it.box);
    }
    if (!requirements.empty()) zones_.push_back({"технические требования", requirements});
  }

  SheetReport run(bool strict) {
    outsideField();
    if (done()) return std::move(report_);
    inZones();
    if (done()) return std::move(report_);
    viewsIntersect();
    if (done()) return std::move(report_);
    onOtherViews();
    if (strict) {
      textsOnOutlines();
      textsOverlap();
    }
    return std::move(report_);
  }

 private:
  bool done() const { return firstOnly_ && !report_.violations.empty(); }

  std::string partName(const Item& it) const { return it.part < 0 ? "шаблон" : parts_[it.part].name; }

  std::string describe(const Item& it) const {
    const Entity& e = *it.entity;
    std::string what;
    struct Namer {
      std::string& out;
      const Item& it;
      void operator()(const Line&) { out = "отрезок"; }
      void operator()(const Arc&) { out = "дуга"; }
      void operator()(const Circle&) { out = "окружность"; }
      void operator()(const Solid&) { out = "заливка"; }
      void operator()(const Spline&) { out = "сплайн"; }
      void operator()(const Polyline&) { out = "полилиния"; }
      void operator()(const Hatch&) { out = "штриховка"; }
      void operator()(const Text&) { out = "текст «" + Shorten(it.prim.text) + "»"; }
      void operator()(const MText&) { out = "текст «" + Shorten(it.prim.text) + "»"; }
      void operator()(const Insert& i) { out = "блок «" + i.block + "»"; }
      void operator()(const Dimension&) { out = "размер «" + Shorten(it.prim.text) + "»"; }
    };
    std::visit(Namer{what, it}, e.shape);
    char handle[24];
    std::snprintf(handle, sizeof handle, " #%llX", static_cast<unsigned long long>(e.handle));
    return partName(it) + ": " + what + (IsCurve(e) ? " (слой " + e.layer + ")" : "") + handle;
  }

  void add(Severity s, Rule r, const Item* a, const Item* b, const Box& where, const std::string& text) {
    Violation v;
    v.severity = s;
    v.rule = r;
    v.entity = a ? a->entity->handle : 0;
    v.other = b ? b->entity->handle : 0;
    v.where = where;
    v.text = text;
    report_.violations.push_back(std::move(v));
  }

  bool isView(const Item& it) const { return it.part >= 0 && parts_[it.part].view; }

  void outsideField() {
    const Box& f = sheet_.field;
    for (const Item& it : items_) {
      if (it.part < 0 || it.box.empty()) continue;
      const Box& b = it.box;
      if (b.min.x >= f.min.x - kTolerance && b.max.x <= f.max.x + kTolerance && b.min.y >= f.min.y - kTolerance &&
          b.max.y <= f.max.y + kTolerance)
        continue;
      add(Severity::Gross, Rule::OutsideField, &it, nullptr, b,
          "вне поля чертежа — " + describe(it) + ": " + Where(b));
      if (done()) return;
    }
  }

  static bool Meets(const Primitives& p, const Quad& zone) {
    double t0, t1;
    for (const Segment& s : p.segments)
      if (ClipSegment(s, zone, t0, t1)) return true;
    for (const Quad& q : p.texts)
      if (QuadsOverlap(q, zone)) return true;
    for (const Quad& q : p.areas)
      if (QuadsOverlap(q, zone)) return true;
    return false;
  }

  void inZones() {
    for (const Item& it : items_) {
      if (!isView(it)) continue;
      for (const SheetZone& z : zones_) {
        if (!BoxesMeet(it.box, z.box) || !Meets(it.prim, QuadOf(z.box))) continue;
        const Box w = Intersection(it.box, z.box);
        add(Severity::Gross, Rule::InSheetZone, &it, nullptr, w,
            "в зоне листа «" + z.name + "» — " + describe(it) + ": " + Where(w));
        if (done()) return;
      }
    }
  }

  void viewsIntersect() {
    views_.assign(parts_.size(), Box{});
    for (const Item& it : items_)
      if (isView(it)) views_[it.part].add(it.box);
    for (std::size_t a = 0; a < parts_.size(); ++a)
      for (std::size_t b = a + 1; b < parts_.size(); ++b) {
        if (!parts_[a].view || !parts_[b].view || !BoxesMeet(views_[a], views_[b])) continue;
        const Box w = Intersection(views_[a], views_[b]);
        add(Severity::Gross, Rule::ViewsIntersect, nullptr, nullptr, w,
            "виды пересекаются — " + parts_[a].name + " и " + parts_[b].name + ": общая область " + Where(w));
        if (done()) return;
      }
  }

  // The first place where the primitives of `it` meet an outline curve.
  static std::optional<Point> Contact(const Primitives& p, const Item& outline) {
    for (const Segment& o : outline.prim.segments) {
      for (const Segment& s : p.segments)
        if (auto x = SegmentsCross(s, o, kTolerance)) return x;
      for (const Quad& q : p.texts) {
        double t0, t1;
        if (ClipSegment(o, q, t0, t1)) return o.a + (o.b - o.a) * ((t0 + t1) / 2);
      }
    }
    return std::nullopt;
  }

  void onOtherViews() {
    for (const Item& it : items_) {
      if (!isView(it) || it.outline) continue;
      for (const Item& o : items_) {
        if (!o.outline || o.part == it.part || !BoxesMeet(it.box, o.box)) continue;
        if (auto at = Contact(it.prim, o)) {
          add(Severity::Gross, Rule::OnOtherViewOutline, &it, &o, Box{*at, *at},
              "на контуре другого вида — " + describe(it) + " на " + describe(o) + " " + At(*at));
          if (done()) return;
        }
      }
    }
  }

  void textsOnOutlines() {
    for (const Item& it : items_) {
      if (it.prim.texts.empty()) continue;
      for (const Item& o : items_) {
        if (!o.outline || !BoxesMeet(it.box, o.box)) continue;
        Primitives texts;
        texts.texts = it.prim.texts;
        if (auto at = Contact(texts, o))
          add(Severity::Strict, Rule::TextOnOutline, &it, &o, Box{*at, *at},
              "текст на линии контура — " + describe(it) + " пересекает " + describe(o) + " " + At(*at));
      }
    }
  }

  void textsOverlap() {
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const Item& a = items_[i];
      if (a.prim.texts.empty()) continue;
      for (std::size_t j = i + 1; j < items_.size(); ++j) {
        const Item& b = items_[j];
        if (b.prim.texts.empty() || (a.part < 0 && b.part < 0) || !BoxesMeet(a.box, b.box)) continue;
        for (const Quad& qa : a.prim.texts) {
          bool hit = false;
          for (const Quad& qb : b.prim.texts)
            if (QuadsOverlap(qa, qb)) {
              const Box w = Intersection(BoxOf(qa), BoxOf(qb));
              add(Severity::Strict, Rule::TextsOverlap, &a, &b, w,
                  "тексты накладываются — " + describe(a) + " и " + describe(b) + ": " + Where(w));
              hit = true;
              break;
            }
          if (hit) break;
        }
      }
    }
  }

  const Drawing& d_;
  const std::vector<SheetPart>& parts_;
  const SheetFrame& sheet_;
  bool firstOnly_;
  std::vector<Item> items_;
  std::vector<SheetZone> zones_;
  std::vector<Box> views_;
  SheetReport report_;
};

}  // namespace

std::optional<Point> SegmentsCross(const Segment& s, const Segment& u, double tolerance) {
  const Point r = s.b - s.a, v = u.b - u.a;
  const double den = Cross(r, v);
  const double lr = Length(r), lv = Length(v);
  if (!(lr > 1e-9) || !(lv > 1e-9) || std::abs(den) <= 1e-12 * lr * lv) return std::nullopt;
  const double t = Cross(u.a - s.a, v) / den;
  const double w = Cross(u.a - s.a, r) / den;
  const double et = tolerance / lr, ew = tolerance / lv;
  if (t <= et || t >= 1 - et || w <= ew || w >= 1 - ew) return std::nullopt;
  return s.a + r * t;
}

Box Primitives::box() const {
  Box b;
  for (const Segment& s : segments) {
    b.add(s.a);
    b.add(s.b);
  }
  for (const Quad& q : areas)
    for (const Point& p : q.p) b.add(p);
  for (const Quad& q : texts)
    for (const Point& p : q.p) b.add(p);
  return b;
}

Primitives EntityPrimitives(const Drawing& d, const Entity& e) {
  Primitives p;
  Collect(d, e, Transform{}, 0, p);
  return p;
}

bool QuadsOverlap(const Quad& a, const Quad& b, double tolerance) {
  for (const Quad* q : {&a, &b})
    for (int i = 0; i < 4; ++i) {
      const Point edge = q->p[(i + 1) % 4] - q->p[i];
      const double len = Length(edge);
      if (!(len > 1e-12)) continue;
      const Point axis{-edge.y / len, edge.x / len};
      double alo, ahi, blo, bhi;
      Project(a, axis, alo, ahi);
      Project(b, axis, blo, bhi);
      if (ahi <= blo + tolerance || bhi <= alo + tolerance) return false;
    }
  return true;
}

bool ClipSegment(const Segment& s, const Quad& q, double& t0, double& t1, double tolerance) {
  // Orientation of the quad: clip against each edge's inner side.
  double area = 0;
  for (int i = 0; i < 4; ++i) area += Cross(q.p[i], q.p[(i + 1) % 4]);
  const double sign = area >= 0 ? 1 : -1;
  const Point dir = s.b - s.a;
  const double len = Length(dir);
  t0 = 0;
  t1 = 1;
  for (int i = 0; i < 4; ++i) {
    const Point edge = q.p[(i + 1) % 4] - q.p[i];
    const double el = Length(edge);
    if (!(el > 1e-12)) continue;
    const Point inward = Point{-edge.y, edge.x} * (sign / el);
    // Inside: dot(p - q_i, inward) > tolerance.
    const double f0 = Dot(s.a - q.p[i], inward) - tolerance;
    const double df = Dot(dir, inward);
    if (std::abs(df) < 1e-15) {
      if (f0 <= 0) return false;
      continue;
    }
    const double t = -f0 / df;
    if (df > 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 >= t1) return false;
  }
  return (t1 - t0) * len > tolerance || len <= tolerance;
}

Quad QuadOf(const Box& b) { return Quad{{b.min, Point{b.max.x, b.min.y}, b.max, Point{b.min.x, b.max.y}}}; }

SheetFrame A1Sheet() {
  SheetFrame s;
  s.field.add(Point{sheet::kField.x0, sheet::kField.y0});
  s.field.add(Point{sheet::kField.x1, sheet::kField.y1});
  for (const sheet::Zone& z : sheet::kZones) {
    SheetZone zone;
    zone.name = std::string(z.name);
    zone.box.add(Point{z.box.x0, z.box.y0});
    zone.box.add(Point{z.box.x1, z.box.y1});
    s.zones.push_back(std::move(zone));
  }
  return s;
}

const std::vector<std::string>& OutlineLayers() {
  static const std::vector<std::string> layers = {std::string(sheet::kLayerContour), std::string(sheet::kLayerAxis),
                                                  std::string(sheet::kLayerAuxiliary), std::string(sheet::kLayerHatch)};
  return layers;
}

std::size_t SheetReport::gross() const {
  return static_cast<std::size_t>(std::count_if(violations.begin(), violations.end(),
                                                [](const Violation& v) { return v.severity == Severity::Gross; }));
}
std::size_t SheetReport::strict() const { return violations.size() - gross(); }

const char* SeverityWord(Severity s) { return s == Severity::Gross ? "грубое" : "строгое"; }

std::string Violation::line() const { return std::string(SeverityWord(severity)) + ": " + text; }

std::string SheetReport::text() const {
  std::string out;
  for (const Violation& v : violations) out += v.line() + "\n";
  return out;
}

namespace {

// The rules on what the views draw after the placement rules' report (all
// of them gross; the first only with `firstOnly`, when nothing came before).
SheetReport WithDrawingRules(SheetReport report, const Drawing& d, const std::vector<SheetPart>& parts,
                             bool firstOnly) {
  if (firstOnly && !report.violations.empty()) return report;
  SheetReport drawn = CheckSheetDrawing(d, parts);
  if (firstOnly && drawn.violations.size() > 1) drawn.violations.resize(1);
  for (Violation& v : drawn.violations) report.violations.push_back(std::move(v));
  return report;
}

}  // namespace

SheetReport CheckSheet(const Drawing& d, const std::vector<SheetPart>& parts, const SheetFrame& sheet,
                       SheetRules rules) {
  SheetReport report = Checker(d, parts, sheet, false).run(true);
  return rules == SheetRules::All ? WithDrawingRules(std::move(report), d, parts, false) : report;
}

SheetReport CheckSheetGross(const Drawing& d, const std::vector<SheetPart>& parts, const SheetFrame& sheet,
                            bool firstOnly, SheetRules rules) {
  SheetReport report = Checker(d, parts, sheet, firstOnly).run(false);
  return rules == SheetRules::All ? WithDrawingRules(std::move(report), d, parts, firstOnly) : report;
}

}  // namespace virdal::cad
