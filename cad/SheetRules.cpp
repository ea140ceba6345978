// The sheet check's rules on what the views draw: closed, uncrossed
// outlines; dimensions whose drawn value is their text's at the view's
// scale; hatched sections.

#include "cad/SheetCheck.h"

#include "drawing/SheetContract.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace virdal::cad {

namespace {

// The same value bounds the gap between ends that meet and the reach past both ends that makes a
// crossing, so a line overshooting its neighbour by 0,03 mm is neither an open end nor a crossing.
constexpr double kEndTolerance = 0.05;  // mm on the sheet: ends that meet
constexpr double kPi = 3.14159265358979323846;
constexpr std::string_view kContourLayer = sheet::kLayerContour;
constexpr std::string_view kBreakLineLayer = sheet::kLayerAuxiliary;

// Compares byte by byte with letter case ignored. The casts matter: std::tolower is undefined for
// negative values, which the bytes of a non-ASCII layer name can be where char is signed.
bool SameLayer(const std::string& a, std::string_view w) {
  if (a.size() != w.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(w[i]))) return false;
  return true;
}

std::string Num(double v, int decimals) {
  char buf[48];
  // A value that would round to zero is printed as plain 0, so that -0.04 with one decimal gives
  // "0" and not "-0".
  std::snprintf(buf, sizeof buf, "%.*f", decimals, std::abs(v) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : v);
  std::string s = buf;
  // Zeros are stripped only behind a decimal point: 2.50 becomes "2,5" and 3.0 becomes "3", while
  // 100 printed with no decimals keeps its zeros.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

std::string At(Point p) { return "у точки (" + Num(p.x, 1) + "; " + Num(p.y, 1) + ")"; }

std::string Handle(const Entity& e) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "#%llX", static_cast<unsigned long long>(e.handle));
  return buf;
}

std::string KindOf(const Entity& e) {
  if (std::holds_alternative<Line>(e.shape)) return "отрезок";
  if (std::holds_alternative<Arc>(e.shape)) return "дуга";
  if (std::holds_alternative<Circle>(e.shape)) return "окружность";
  if (std::holds_alternative<Spline>(e.shape)) return "сплайн";
  if (std::holds_alternative<Polyline>(e.shape)) return "полилиния";
  return "объект";
}

std::string Named(const Entity& e) { return KindOf(e) + " (слой " + e.layer + ") " + Handle(e); }

// Either entity may be null, for a finding about a whole part or with no second curve; its handle
// is then reported as 0.
Violation Gross(Rule rule, const Entity* a, const Entity* b, const Box& where, std::string text) {
  Violation v;
  v.severity = Severity::Gross;
  v.rule = rule;
  v.entity = a ? a->handle : 0;
  v.other = b ? b->handle : 0;
  v.where = where;
  v.text = std::move(text);
  return v;
}

// Membership goes by handle alone. The range is half-open, so parts whose ranges adjoin share no
// entity.
bool InPart(const SheetPart& p, const Entity& e) { return e.handle >= p.first && e.handle < p.end; }

// A curve of a view's outline: on the contour layer, or a break line.
bool IsContour(const Entity& e) {
  if (SameLayer(e.layer, kContourLayer))
    return std::holds_alternative<Line>(e.shape) || std::holds_alternative<Arc>(e.shape) ||
           std::holds_alternative<Circle>(e.shape) || std::holds_alternative<Spline>(e.shape) ||
           std::holds_alternative<Polyline>(e.shape);
  return SameLayer(e.layer, kBreakLineLayer) && std::holds_alternative<Spline>(e.shape);
}

// The free ends of a curve (none for a circle or a closed polyline).
std::vector<Point> EndsOf(const Entity& e) {
  if (const auto* l = std::get_if<Line>(&e.shape)) return {l->a, l->b};
  if (const auto* a = std::get_if<Arc>(&e.shape)) return {ArcStart(*a), ArcEnd(*a)};
  if (const auto* s = std::get_if<Spline>(&e.shape)) {
    // Only the first and last points matter here. A closed spline still yields two ends; they
    // coincide, and OutlineViolations accepts them as meeting each other.
    const std::vector<Point> pts = SplinePolyline(*s, 2);
    if (pts.size() >= 2) return {pts.front(), pts.back()};
  }
  if (const auto* p = std::get_if<Polyline>(&e.shape))
    if (!p->closed && p->vertices.size() >= 2) return {p->vertices.front(), p->vertices.back()};
  return {};
}

double Cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }

double DistanceToSegment(Point p, const Segment& s) {
  const Point d = s.b - s.a;
  const double len2 = d.x * d.x + d.y * d.y;
  // The projection of p is clamped to the segment, so beyond an end the distance is to that end:
  // for (0,0)–(10,0) and p = (13,4), t is 1.3, cut to 1, and the distance is 5. A segment of zero
  // length counts as its point a.
  const double t = len2 > 0 ? std::clamp(((p.x - s.a.x) * d.x + (p.y - s.a.y) * d.y) / len2, 0.0, 1.0) : 0.0;
  return Distance(p, s.a + d * t);
}


bool IsSection(const SheetPart& p) { return p.section; }

// A ratio «a:b» at `i` of `s` (numbers with "," or "."): a / b, the end in `end`.
std::optional<double> RatioAt(const std::string& s, std::size_t i, std::size_t& end) {
  auto number = [&](std::size_t& k) -> std::optional<double> {
    const std::size_t from = k;
    std::string digits;
    while (k < s.size() && (std::isdigit(static_cast<unsigned char>(s[k])) || s[k] == ',' || s[k] == '.')) {
      digits += s[k] == ',' ? '.' : s[k];
      ++k;
    }
    // The test for no progress comes first because front() and back() need a non-empty string. A
    // number must begin and end with a digit, so "1:2," is no ratio.
    if (k == from || !std::isdigit(static_cast<unsigned char>(digits.front())) ||
        !std::isdigit(static_cast<unsigned char>(digits.back())))
      return std::nullopt;
    return std::atof(digits.c_str());
  };
  std::size_t k = i;
  const auto a = number(k);
  if (!a || k >= s.size() || s[k] != ':') return std::nullopt;
  ++k;
  const auto b = number(k);
  // Zero on either side is refused, which also keeps the division below defined.
  if (!b || !(*a > 0) || !(*b > 0)) return std::nullopt;
  end = k;
  return *a / *b;
}

std::string TextOf(const Entity& e) {
  if (const auto* t = std::get_if<Text>(&e.shape)) return t->text;
  if (const auto* m = std::get_if<MText>(&e.shape)) return m->text;
  return {};
}

// The dimension's text as shown: its runs up to the first stacked one, codes expanded.
std::string ShownText(const Drawing& d, const Dimension& dim) {
  std::string out;
  // Used for the wording of messages only. Runs after a stacked tolerance are kept, whereas
  // DimensionTextValue stops reading at the first stacked run.
  for (const MTextRun& r : ParseMText(DimensionText(d, dim), 1)) {
    if (r.stacked) {
      // A stacked tolerance as one line: «+0.5», «-0.003», «+0.2/-0.1».
      auto trim = [](std::string t) {
        while (!t.empty() && t.front() == ' ') t.erase(t.begin());
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
      };
      const std::string up = trim(r.upper), low = trim(r.lower);
      // An empty half of the stack is dropped together with the slash; both halves give
      // "upper/lower".
      out += " " + (up.empty() ? low : low.empty() ? up : up + "/" + low);
      continue;
    }
    out += r.text == "\n" ? " " : r.text;
  }
  return out;
}

}  // namespace

// Tries the sources in order of trust in the part itself: its own `scale`, the first bracketed
// ratio among its texts in drawing order, then the title block, which all views without a caption
// ratio share.
double PartScale(const Drawing& d, const std::vector<SheetPart>& parts, std::size_t part) {
  if (part >= parts.size()) return 0;
  const SheetPart& p = parts[part];
  if (p.scale > 0) return p.scale;
  for (const Entity& e : d.entities) {
    if (!InPart(p, e)) continue;
    const std::string t = TextOf(e);
    // Each opening bracket is tried in turn, since a caption may hold other bracketed words before
    // the ratio.
    for (std::size_t i = t.find('('); i != std::string::npos; i = t.find('(', i + 1)) {
      // «(20:1)», or «(M20:1)» as the classic captions write it.
      const std::size_t from = i + 1 < t.size() && t[i + 1] == 'M' ? i + 2 : i + 1;
      std::size_t end = 0;
      // The bracket must close right after the ratio: in "(20:1)" reading starts at index 1 and
      // ends at 5, where ")" stands. "(20:1 x)" is passed over.
      if (auto r = RatioAt(t, from, end); r && end < t.size() && t[end] == ')') return *r;
    }
  }
  // The title block's scale cell: a text there that is a ratio and nothing else.
  const SheetFrame sheet = A1Sheet();
  // Takes the first zone as the title block, so this depends on the order in which A1Sheet lists
  // its zones and on there being at least one.
  const Box& block = sheet.zones.front().box;
  for (const Entity& e : d.entities) {
    const auto* t = std::get_if<Text>(&e.shape);
    if (!t) continue;
    // A left, baseline text is placed by its insertion point; with any other alignment the
    // alignment point is the one that tells where it stands.
    const Point at = t->hAlign == HAlign::Left && t->vAlign == VAlign::Baseline ? t->insert : t->align;
    if (at.x < block.min.x || at.x > block.max.x || at.y < block.min.y || at.y > block.max.y) continue;
    std::size_t b = 0, e2 = t->text.size();
    while (b < e2 && t->text[b] == ' ') ++b;
    while (e2 > b && t->text[e2 - 1] == ' ') --e2;
    std::size_t end = 0;
    // The ratio must fill the whole trimmed text, so "1:2" is taken but "1:2 A" is not, and other
    // texts in the block that merely contain a ratio do not set the scale.
    if (auto r = RatioAt(t->text, b, end); r && end == e2) return *r;
  }
  return 0;
}

std::optional<double> DimensionTextValue(const std::string& typed) {
  // "<>" stands for the measured value itself, so there is no typed number to compare with the
  // drawing.
  if (typed.find("<>") != std::string::npos) return std::nullopt;
  std::string s;
  for (const MTextRun& r : ParseMText(typed, 1)) {
    if (r.stacked) break;
    s += r.text;
  }
  std::size_t i = 0;
  // Consumes `w` only when it stands at `i`. As `i` moves only over matched or read characters it
  // never passes the end of `s`, which compare() would answer with an exception.
  auto skip = [&](std::string_view w) {
    if (s.compare(i, w.size(), w) != 0) return false;
    i += w.size();
    return true;
  };
  while (skip(" ")) {}
  // The sign before the number: diameter, radius, metric thread.
  if (!skip("\xC3\x98") && !skip("\xE2\x8C\x80") && !skip("R") && !skip("M")) {}
  while (skip(" ")) {}
  auto number = [&]() -> std::optional<double> {
    std::string digits;
    const std::size_t from = i;
    // A comma or point belongs to the number only between a digit already read and a digit to
    // come: "12,5" is read whole, "12, " stops at 12, and ",5" is no number.
    while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) ||
                            ((s[i] == ',' || s[i] == '.') && i + 1 < s.size() &&
                             std::isdigit(static_cast<unsigned char>(s[i + 1])) && i > from))) {
      digits += s[i] == ',' ? '.' : s[i];
      ++i;
    }
    if (digits.empty()) return std::nullopt;
    return std::atof(digits.c_str());
  };
  const auto value = number();
  if (!value) return std::nullopt;
  double v = *value;
  // Degrees, then minutes and seconds right after them.
  if (skip("\xC2\xB0")) {
    for (double unit : {60.0, 3600.0}) {
      const std::size_t back = i;
      const auto part = number();
      if (part && (skip("\xE2\x80\xB2") || skip("'") || skip("\xE2\x80\xB3") || skip("\""))) {
        v += *part / unit;
      } else {
        i = back;
        break;
      }
    }
  }
  return v;
}

// Each view's contour curves are gathered once with their ends, segments and boxes; the open-end
// test and then the crossing test work on that list, so curves of different views are never
// compared.
std::vector<Violation> OutlineViolations(const Drawing& d, const std::vector<SheetPart>& parts) {
  std::vector<Violation> out;
  struct Curve {
    const Entity* e;
    std::vector<Point> ends;
    std::vector<Segment> segments;
    Box box;
  };
  for (const SheetPart& p : parts) {
    if (!p.view) continue;
    std::vector<Curve> curves;
    for (const Entity& e : d.entities) {
      if (!InPart(p, e) || !IsContour(e)) continue;
      Primitives prim = EntityPrimitives(d, e);
      curves.push_back({&e, EndsOf(e), std::move(prim.segments), {}});
      curves.back().box = Primitives{curves.back().segments, {}, {}, {}}.box();
    }
    // Open ends: an end that meets no other curve of the outline (its end,
    // or its middle where a line ends on another).
    // The distance from an end to the rest of the outline; with `quick`,
    // only curves whose box is within the tolerance count (enough to tell
    // that the end meets one: the whole distance is wanted for the message).
    auto nearestTo = [&](std::size_t i, std::size_t k, bool quick) {
      const Point end = curves[i].ends[k];
      double nearest = 1e300;
      for (std::size_t j = 0; j < curves.size(); ++j) {
        if (j == i) {
          // Of its own curve an end may meet only the other end, which lets a closed spline pass;
          // measured against its own segments, every end would be at distance zero.
          for (std::size_t m = 0; m < curves[j].ends.size(); ++m)
            if (m != k) nearest = std::min(nearest, Distance(end, curves[j].ends[m]));
          continue;
        }
        const Box& b = curves[j].box;
        if (quick && (end.x < b.min.x - kEndTolerance || end.x > b.max.x + kEndTolerance ||
                      end.y < b.min.y - kEndTolerance || end.y > b.max.y + kEndTolerance))
          continue;
        for (const Segment& s : curves[j].segments) nearest = std::min(nearest, DistanceToSegment(end, s));
        if (quick && nearest <= kEndTolerance) break;
      }
      return nearest;
    };
    for (std::size_t i = 0; i < curves.size(); ++i)
      for (std::size_t k = 0; k < curves[i].ends.size(); ++k) {
        const Point end = curves[i].ends[k];
        // The cheap pass settles the ends that meet something; the full search runs only for an
        // end about to be reported.
        if (nearestTo(i, k, true) <= kEndTolerance) continue;
        const double nearest = nearestTo(i, k, false);
        std::string text = "контур не замкнут — " + p.name + ": " + Named(*curves[i].e) + " кончается " + At(end);
        // The starting value 1e300 survives when the view has nothing else to measure to, and then
        // no distance is printed.
        text += nearest < 1e299 ? " в " + Num(nearest, 2) + " мм от контура" : "";
        out.push_back(Gross(Rule::OutlineOpen, curves[i].e, nullptr, Box{end, end}, std::move(text)));
      }
    // Crossings: two curves of the outline (or two pieces of one) crossing.
    for (std::size_t i = 0; i < curves.size(); ++i)
      for (std::size_t j = i; j < curves.size(); ++j) {
        // Starting j at i includes each curve against itself. Boxes that do not overlap rule a
        // pair out before its segments are compared, and a pair is reported once, at the first
        // crossing found.
        if (!curves[i].box.overlaps(curves[j].box)) continue;
        std::optional<Point> at;
        const auto& a = curves[i].segments;
        const auto& b = curves[j].segments;
        for (std::size_t s = 0; s < a.size() && !at; ++s)
          for (std::size_t u = (i == j ? s + 2 : 0); u < b.size() && !at; ++u)
            at = SegmentsCross(a[s], b[u], kEndTolerance);
        if (!at) continue;
        const std::string what =
            i == j ? Named(*curves[i].e) + " сама с собой" : Named(*curves[i].e) + " и " + Named(*curves[j].e);
        out.push_back(Gross(Rule::OutlineCrosses, curves[i].e, curves[j].e, Box{*at, *at},
                            "контур пересекает себя — " + p.name + ": " + what + " " + At(*at)));
      }
  }
  return out;
}

std::vector<Violation> DimensionViolations(const Drawing& d, const std::vector<SheetPart>& parts) {
  std::vector<Violation> out;
  for (std::size_t pi = 0; pi < parts.size(); ++pi) {
    const SheetPart& p = parts[pi];
    if (!p.view) continue;
    // Negative means not looked up yet. PartScale may scan the whole drawing, so it is called at
    // most once per view; its answer 0, unknown, is kept too.
    double scale = -1;  // found when first needed
    for (const Entity& e : d.entities) {
      const auto* dim = InPart(p, e) ? std::get_if<Dimension>(&e.shape) : nullptr;
      if (!dim || dim->text.empty()) continue;
      const std::optional<double> nominal = DimensionTextValue(dim->text);
      if (!nominal) continue;
      std::string drawn, written;
      if (dim->kind == DimKind::Angular) {
        // Angles do not change with the scale, so they are compared directly and checked even
        // where the scale is unknown.
        if (std::abs(dim->measurement - *nominal) <= 0.2) continue;
        drawn = Num(dim->measurement, 1) + "°";
        written = Num(*nominal, 2) + "°";
      } else {
        if (scale < 0) scale = PartScale(d, parts, pi);
        if (!(scale > 0)) continue;
        // The measurement is in sheet millimetres: 400 drawn at 20:1 is 20 mm of the part.
        const double value = dim->measurement / scale;
        // The two limits are equal at 10 mm: a nominal of 100 allows 0.5 mm, while one of 4 allows
        // 0.05 and not 0.02.
        if (std::abs(value - *nominal) <= std::max(0.005 * *nominal, 0.05)) continue;
        drawn = Num(value, 3) + " мм";
        written = Num(*nominal, 3) + " мм";
      }
      const Box where = EntityExtents(d, e);
      std::string scaleText;
      // Scales below one are turned over for the message: 0.4 reads "1:2,5", 20 reads "20:1".
      if (dim->kind != DimKind::Angular)
        scaleText = scale >= 1 ? " при масштабе " + Num(scale, 3) + ":1" : " при масштабе 1:" + Num(1 / scale, 3);
      out.push_back(Gross(Rule::DimensionDisagrees, &e, nullptr, where,
                          "размер не по чертежу — " + p.name + ": размер «" + ShownText(d, *dim) + "» " + Handle(e) +
                              ": начерчено " + drawn + scaleText + ", в тексте " + written));
    }
  }
  return out;
}

std::vector<Violation> HatchViolations(const Drawing& d, const std::vector<SheetPart>& parts) {
  std::vector<Violation> out;
  for (const SheetPart& p : parts) {
    if (!p.view || !IsSection(p)) continue;
    bool hatched = false;
    for (const Entity& e : d.entities) hatched = hatched || (InPart(p, e) && std::holds_alternative<Hatch>(e.shape));
    if (hatched) continue;
    Box box;  // where the section is, for the message's place
    for (const Entity& e : d.entities)
      if (InPart(p, e)) box.add(EntityExtents(d, e));
    // No single entity is to blame, so both handles are 0 and the place is the box of everything
    // in the part.
    out.push_back(Gross(Rule::SectionUnhatched, nullptr, nullptr, box, "сечение без штриховки — " + p.name));
  }
  return out;
}

std::vector<Violation> SectionMarkViolations(const Drawing& d, const std::vector<SheetPart>& parts) {
  std::vector<Violation> out;
  for (const SheetPart& p : parts)
    for (const SectionCut& cut : p.cuts) {
      const Point along = cut.b - cut.a;
      const double length = Length(along);
      // A cut whose points coincide has no direction to measure against and would divide by zero
      // below; it is passed over whole, absent marks included.
      if (!(length > 0)) continue;
      std::vector<std::string> missing = cut.marks;
      for (const Entity& e : d.entities) {
        const auto* ins = InPart(p, e) ? std::get_if<Insert>(&e.shape) : nullptr;
        if (!ins) continue;
        const auto named = std::find(cut.marks.begin(), cut.marks.end(), ins->block);
        if (named == cut.marks.end()) continue;
        // A mark is struck off once found, wherever it stands, so it is reported either as
        // misplaced or as absent, not both.
        missing.erase(std::remove(missing.begin(), missing.end(), ins->block), missing.end());
        // The cross product over the length is the distance to the endless line: along = (10,0)
        // and a mark 0.7 above it give 7 / 10 = 0.7. A mark beyond a or b still counts as on the
        // line.
        const double off = std::abs(Cross(along, ins->insert - cut.a)) / length;
        // The mark's stroke (the block's upright) as inserted, against the
        // line's direction either way along it.
        double turn = 0;
        // Without the block's definition `turn` stays 0 and the mark is judged by its distance
        // alone.
        if (const Block* block = d.findBlock(ins->block)) {
          const Transform t = InsertTransform(*ins, *block);
          // Subtracting the image of the origin removes the shift and leaves only how the insert
          // turns and scales the upright.
          const Point up = t.apply(Point{0, 1}) - t.apply(Point{0, 0});
          const double lu = Length(up);
          if (lu > 1e-12)
            turn = std::atan2(std::abs(Cross(along, up)), std::abs(along.x * up.x + along.y * up.y)) * 180 / kPi;
        }
        const bool away = off > sheet::kSectionMarkTolerance;
        const bool turned = turn > sheet::kSectionMarkTurnTolerance;
        if (!away && !turned) continue;
        std::string text = "знак сечения не на месте — " + p.name + ": знак «" + ins->block + "» " + Handle(e) + " " +
                           At(ins->insert);
        if (away) text += " в " + Num(off, 2) + " мм от места, которое показывает " + cut.section;
        if (away && turned) text += ", и повёрнут на " + Num(turn, 1) + "° к его линии";
        else if (turned) text += " повёрнут на " + Num(turn, 1) + "° к линии места, которое показывает " + cut.section;
        out.push_back(Gross(Rule::SectionMarkAway, &e, nullptr, Box{ins->insert, ins->insert}, std::move(text)));
      }
      for (const std::string& m : missing) {
        Box where;
        where.add(cut.a);
        where.add(cut.b);
        out.push_back(Gross(Rule::SectionMarkAway, nullptr, nullptr, where,
                            "знак сечения не на месте — " + p.name + ": нет знака «" + m + "» у места, которое показывает " +
                                cut.section));
      }
    }
  return out;
}

SheetReport CheckSheetDrawing(const Drawing& d, const std::vector<SheetPart>& parts) {
  SheetReport report;
  // The rules are called through one list and so must share a signature; its order is the order of
  // findings in the report.
  for (auto rules : {OutlineViolations, DimensionViolations, HatchViolations, SectionMarkViolations})
    for (Violation& v : rules(d, parts)) report.violations.push_back(std::move(v));
  return report;
}

}  // namespace virdal::cad
