// The fitted layout. Each view is laid out on its own, at a trial scale, in
// its own frame (origin 0, 0): its outline follows from the sizes, and every
// dimension, symbol and caption is tried at places in order of preference —
// dimension lines 10 mm from the outline and 8 mm apart, symbols just outside
// the outline — until one is found where its texts cross no line, overlap no
// text and stay outside the part. The views' boxes are then packed on the
// sheet around its zones; the scales are stepped down until everything fits.

#include "FittedLayout.h"

#include "FootprintPen.h"
#include "LayoutGeometry.h"
#include "Placement.h"
#include "ViewLayouts.h"
#include "NumberText.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <map>

namespace virdal {

namespace {

using namespace layout;
using layout::Quad;
using layout::Segment;
using layout::SheetMeasure;

// --- moving a view's placement to its place on the sheet ----------------------

void Move(Point& q, Point d) { q = Add(q, d); }
void Move(BlockMark& b, Point d) {
  Move(b.at, d);
  for (Point& q : b.leader) Move(q, d);
}
void Move(ViewFrame& f, Point d) { f.X0 += d.x, f.Y0 += d.y; }

MainViewPlacement Moved(MainViewPlacement p, Point d) {
  Move(p.frame, d);
  for (Point* q : {&p.WM1, &p.WM2, &p.DM3, &p.DM6, &p.DM7, &p.DM9, &p.DM12, &p.DM14, &p.DM15, &p.DM17}) Move(*q, d);
  for (BlockMark* b : {&p.DM18, &p.DM19, &p.DM20, &p.DM21, &p.DM22, &p.DM23}) Move(*b, d);
  return p;
}
ViewBPlacement Moved(ViewBPlacement p, Point d) {
  Move(p.frame, d);
  for (Point* q : {&p.PV12, &p.PV13, &p.PV24, &p.PV26, &p.PV27}) Move(*q, d);
  for (BlockMark* b : {&p.PV28, &p.PV29, &p.PV30, &p.PV31}) Move(*b, d);
  return p;
}
SectionAAPlacement Moved(SectionAAPlacement p, Point d) {
  Move(p.frame, d);
  for (Point* q : {&p.DA1, &p.DA2, &p.TA1}) Move(*q, d);
  return p;
}
SectionBBPlacement Moved(SectionBBPlacement p, Point d) {
  Move(p.frame, d);
  for (Point* q : {&p.DB1, &p.DB2, &p.TB1}) Move(*q, d);
  Move(p.PB3, d);
  return p;
}

// --- the sheet -------------------------------------------------------------------

// The drawing field and what is the sheet's own: the title block with the
// material code box, the designation box and the technical requirements.
struct Sheet {
  Box field{20, 5, 836, 589};
  std::vector<Box> zones;
};

Sheet SheetFor(const TextsPlacement& texts, const SheetMeasure& m) {
  Sheet sh;
  sh.zones.push_back({651, 5, 836, 60});
  sh.zones.push_back({651, 60, 716, 72});
  sh.zones.push_back({20, 575, 90, 589});
  Box req;
  const std::pair<Point, const std::string*> lines[] = {
      {{650, 130}, &texts.requirement1}, {{650, 120}, &texts.requirement2}};
  for (const auto& [at, text] : lines) req.add(BoxOf(m.Text(at, 4.5, 0, *text)));
  req.add(BoxOf(m.Text({650, 110}, 4.5, 0, "2. HRCз 58..62.")));
  req.add(BoxOf(m.Text({650, 100}, 4.5, 0, "3. Не допускается замена материала на стальУ12А.")));
  sh.zones.push_back(req);
  return sh;
}

// Places boxes one after another at the highest, then leftmost, free place.
struct Packer {
  Box area;                  // where boxes may go
  std::vector<Box> blocked;  // grown by the gap each needs

  // Where the box `b` (in its own frame) goes: the shift; false when nowhere.
  bool place(const Box& b, bool centre, Point& shift) {
    const double w = b.width(), h = b.height();
    if (w > area.width() || h > area.height()) return false;
    std::vector<double> xs = {area.x0, area.x1 - w}, tops = {area.y1, area.y0 + h};
    for (const Box& o : blocked) {
      xs.push_back(o.x1), xs.push_back(o.x0 - w);
      tops.push_back(o.y0), tops.push_back(o.y1 + h);
    }
    if (centre) xs.push_back((area.x0 + area.x1) / 2 - w / 2);
    bool found = false;
    double bestTop = 0, bestX = 0, bestScore = 0;
    const double middle = (area.x0 + area.x1) / 2;
    for (double top : tops)
      for (double x : xs) {
        const Box at{x, top - h, x + w, top};
        if (!at.inside(area.grown(1e-9))) continue;
        bool clear = true;
        for (const Box& o : blocked) clear = clear && !at.meets(o);
        if (!clear) continue;
        const double score = centre ? std::abs(x + w / 2 - middle) : x;
        if (!found || top > bestTop + 1e-9 || (std::abs(top - bestTop) <= 1e-9 && score < bestScore)) {
          found = true;
          bestTop = top, bestX = x, bestScore = score;
        }
      }
    if (!found) return false;
    shift = {bestX - b.x0, bestTop - b.y1};
    blocked.push_back(b.shifted(shift).grown(kViewGap));
    return true;
  }
};

// Whether two boxes of these sizes go on the sheet together: the outlines
// alone, before their views are laid out (with their dimensions they only
// need more room).
bool OutlinesHaveRoom(const Packer& sheet, double w1, double h1, double w2, double h2) {
  Packer p = sheet;
  Point shift;
  return p.place(Box{0, 0, w1, h1}, true, shift) && p.place(Box{0, 0, w2, h2}, false, shift);
}

// The views (main, B, A-A, Б-Б) in rows from the top of the sheet, each row
// centred in the width its band leaves free, the space left shared between
// the rows: the arrangement a designer draws by hand. Tries a few ways of
// forming the rows, the view under the main view first; false (and the
// shifts untouched) when none goes on the sheet.
bool ArrangeInRows(const std::array<Box, 4>& views, const Packer& sheet, Point shifts[4]) {
  static const std::vector<std::vector<std::vector<int>>> ways = {
      {{0}, {1}, {2, 3}}, {{0}, {1, 2, 3}}, {{0}, {1, 2}, {3}}, {{0}, {1, 3}, {2}},
      {{0}, {1}, {2}, {3}}, {{0, 2, 3}, {1}}, {{0, 2}, {1, 3}}, {{0}, {2, 3}, {1}}};
  const Box& area = sheet.area;
  for (const auto& rows : ways) {
    std::vector<double> heights;
    double total = 0;
    for (const auto& row : rows) {
      double h = 0;
      for (int v : row) h = std::max(h, views[v].height());
      heights.push_back(h);
      total += h;
    }
    const double spare = area.height() - total - kViewGap * (rows.size() - 1);
    if (spare < 0) continue;
    // Spread evenly first; packed to the top when a band then meets a zone.
    for (const double share : {spare / (rows.size() + 1), 0.0}) {
      Point out[4];
      bool fits = true;
      double top = area.y1 - share;
      for (std::size_t r = 0; r < rows.size() && fits; ++r) {
        const double bottom = top - heights[r];
        // The free width of the band: the sheet's zones cut it from the side they are on.
        double left = area.x0, right = area.x1;
        for (const Box& z : sheet.blocked) {
          if (!(z.y0 < top && bottom < z.y1)) continue;
          if (z.x0 + z.x1 > area.x0 + area.x1) right = std::min(right, z.x0);
          else left = std::max(left, z.x1);
        }
        double width = kViewGap * (rows[r].size() - 1);
        for (int v : rows[r]) width += views[v].width();
        if (width > right - left) {
          fits = false;
          break;
        }
        double x = (left + right) / 2 - width / 2;
        for (int v : rows[r]) {
          const Box& b = views[v];
          const double y = top - heights[r] / 2 + b.height() / 2;  // centred in the band
          out[v] = {x - b.x0, y - b.y1};
          x += b.width() + kViewGap;
        }
        top = bottom - kViewGap - share;
      }
      if (!fits) continue;
      for (int v = 0; v < 4; ++v) shifts[v] = out[v];
      return true;
    }
  }
  return false;
}

// The title block's scale cell (x 818…836, y 25…40) when the main view is
// not at the template's 5:1: the template's text erased by a window inside
// the cell, the main view's scale written centred in it.
void WriteScaleCell(TextsPlacement& t, double M, char sep, const SheetMeasure& m) {
  if (M == 5) return;
  t.rewriteScale = true;
  t.eraseFrom = {818.6, 25.6};
  t.eraseTo = {835.4, 39.4};
  t.scaleText = ScaleText(M, sep);
  const double w = BoxOf(m.Text({0, 0}, 4.5, 0, t.scaleText)).width();
  const double h = std::floor((w > 15 ? 4.5 * 15 / w : 4.5) * 10) / 10;
  t.scaleHeight = h;
  const double wh = BoxOf(m.Text({0, 0}, h, 0, t.scaleText)).width();
  t.scaleAt = {std::round((827 - wh / 2) * 10) / 10, 30};
}

// Every view laid out once per scale it is tried at.
class Views {
 public:
  Views(const Sizes& s, char sep, const SheetMeasure& m) : s_(s), sep_(sep), m_(m) {}
  const MainLayout& main(double M) { return Get(main_, M, [&] { return LayOutMainView(s_, M, sep_, m_); }); }
  const ViewBLayout& viewB(double M) { return Get(b_, M, [&] { return LayOutViewB(s_, M, sep_, m_); }); }
  const SectionAALayout& sectionAA(double M) {
    return Get(aa_, M, [&] { return LayOutSectionAA(s_, M, sep_, m_); });
  }
  const SectionBBLayout& sectionBB(double M) {
    return Get(bb_, M, [&] { return LayOutSectionBB(s_, M, sep_, m_); });
  }

 private:
  template <class T, class F>
  static const T& Get(std::map<double, T>& cache, double M, F make) {
    auto it = cache.find(M);
    if (it == cache.end()) it = cache.emplace(M, make()).first;
    return it->second;
  }
  const Sizes& s_;
  char sep_;
  const SheetMeasure& m_;
  std::map<double, MainLayout> main_;
  std::map<double, ViewBLayout> b_;
  std::map<double, SectionAALayout> aa_;
  std::map<double, SectionBBLayout> bb_;
};

}  // namespace

const std::vector<double>& StandardScales() {
  static const std::vector<double> scales = {100, 50, 40, 20, 10, 5, 4, 2.5, 2, 1,
                                             1 / 2.0, 1 / 2.5, 1 / 4.0, 1 / 5.0, 1 / 10.0, 1 / 15.0,
                                             1 / 20.0, 1 / 25.0, 1 / 40.0, 1 / 50.0, 1 / 75.0, 1 / 100.0,
                                             1 / 200.0, 1 / 400.0, 1 / 500.0, 1 / 800.0, 1 / 1000.0};
  return scales;
}

std::string ScaleText(double factor, char sep) {
  if (factor >= 1) return PlainNumberText(factor, sep) + ":1";
  return "1:" + PlainNumberText(1 / factor, sep);
}

std::optional<SheetPlan> FittedPlan(const Sizes& s, char sep, const layout::SheetMeasure& m, FittedScales* scales,
                                    double scaleCap) {
  SheetPlan plan;
  plan.texts.requirement1 = "1. Биение диаметра " + PlainNumberText(s.р1, sep) + " относительно диаметра";
  plan.texts.requirement2 = "   " + PlainNumberText(s.р5, sep) + "h6 не более 0,01 мм.";
  const Sheet sheet = SheetFor(plan.texts, m);
  Packer empty;
  empty.area = sheet.field.grown(-kEdgeGap);
  for (const Box& z : sheet.zones) empty.blocked.push_back(z.grown(kEdgeGap));

  Views views(s, sep, m);
  const std::vector<double>& series = StandardScales();
  // Clean layouts first (every item placed where it fits), down to a few
  // steps below the largest scale at which the main view goes on the sheet;
  // when there is none, the first layout that packs. (A clean layout, when
  // there is one, turns up within two steps; below that the crowding that
  // keeps a view unclean does not go away.)
  constexpr std::size_t kCleanSteps = 3;
  std::size_t firstPacked = series.size();
  for (int pass = 0; pass < 2; ++pass) {
    const bool needClean = pass == 0;
    for (std::size_t i = 0; i < series.size(); ++i) {
      const double M = series[i];
      if (M > scaleCap * (1 + 1e-9)) continue;
      if (needClean && i > firstPacked + kCleanSteps) break;
      // The outline alone larger than the sheet: nothing to lay out.
      if (M * (s.р4 + 2 * std::abs(s.р6)) > empty.area.width() || M * std::abs(s.р5) > empty.area.height()) continue;
      // Nor when the outlines of the main view and of view B (at its
      // smallest, the main view's scale) find no room together.
      if (!OutlinesHaveRoom(empty, M * (s.р4 + 2 * std::abs(s.р6)), M * std::abs(s.р5),
                            M * (std::abs(s.р2) + std::abs(s.р3) / 3), M * std::abs(s.р5)))
        continue;
      const MainLayout& main = views.main(M);
      Packer withMain = empty;
      Point mainShift;
      if (!withMain.place(main.box, true, mainShift)) continue;
      firstPacked = std::min(firstPacked, i);
      if (needClean && !main.clean) continue;
      for (double B : series) {
        if (B > 2 * M * (1 + 1e-9) || B < M * (1 - 1e-9)) continue;
        if (B * (std::abs(s.р2) + std::abs(s.р3) / 3) > empty.area.width() || B * std::abs(s.р5) > empty.area.height())
          continue;
        // No room beside the main view even for the outline of view B.
        {
          Packer probe = withMain;
          Point shift;
          if (!probe.place(Box{0, 0, B * (std::abs(s.р2) + std::abs(s.р3) / 3), B * std::abs(s.р5)}, false, shift))
            continue;
        }
        const ViewBLayout& vb = views.viewB(B);
        if (needClean && !vb.clean) continue;
        Packer withB = withMain;
        Point bShift;
        if (!withB.place(vb.box, false, bShift)) continue;
        for (double A : series) {
          if (A > 4 * M * (1 + 1e-9) || A < M * (1 - 1e-9)) continue;
          if (A * std::abs(s.р5 - 2 * s.р6) > std::min(empty.area.width(), empty.area.height())) continue;
          const SectionAALayout& aa = views.sectionAA(A);
          if (needClean && !aa.clean) continue;
          Packer withA = withB;
          Point aShift;
          if (!withA.place(aa.box, false, aShift)) continue;
          for (double C : series) {
            if (C > 4 * M * (1 + 1e-9) || C < M * (1 - 1e-9)) continue;
            if (C * 8 * std::abs(s.р14) > empty.area.width()) continue;
            const SectionBBLayout& bb = views.sectionBB(C);
            if (needClean && !bb.clean) continue;
            Packer all = withA;
            Point cShift;
            if (!all.place(bb.box, false, cShift)) continue;
            // The views in rows spread over the sheet, when they go so;
            // else where the packing put them.
            Point shifts[4] = {mainShift, bShift, aShift, cShift};
            ArrangeInRows({main.box, vb.box, aa.box, bb.box}, empty, shifts);
            plan.main = Moved(main.p, shifts[0]);
            plan.viewB = Moved(vb.p, shifts[1]);
            plan.sectionAA = Moved(aa.p, shifts[2]);
            plan.sectionBB = Moved(bb.p, shifts[3]);
            WriteScaleCell(plan.texts, M, sep, m);
            if (scales) *scales = {M, B, A, C};
            return plan;
          }
        }
      }
    }
  }
  // Nothing goes on the sheet even at the smallest scale: the views at it,
  // one under another from the top left, for the check to say what breaks.
  const double M = series.back();
  if (M > scaleCap * (1 + 1e-9)) return std::nullopt;
  const MainLayout& main = views.main(M);
  const ViewBLayout& vb = views.viewB(M);
  const SectionAALayout& aa = views.sectionAA(M);
  const SectionBBLayout& bb = views.sectionBB(M);
  double top = empty.area.y1;
  auto next = [&](const Box& b) {
    const Point shift{empty.area.x0 - b.x0, top - b.y1};
    top -= b.height() + kViewGap;
    return shift;
  };
  plan.main = Moved(main.p, next(main.box));
  plan.viewB = Moved(vb.p, next(vb.box));
  plan.sectionAA = Moved(aa.p, next(aa.box));
  plan.sectionBB = Moved(bb.p, next(bb.box));
  WriteScaleCell(plan.texts, M, sep, m);
  if (scales) *scales = {M, M, M, M};
  return plan;
}

bool SomePlanPacksCleanly(const Sizes& s, char sep, const layout::SheetMeasure& m, double M) {
  TextsPlacement texts;
  texts.requirement1 = "1. Биение диаметра " + PlainNumberText(s.р1, sep) + " относительно диаметра";
  texts.requirement2 = "   " + PlainNumberText(s.р5, sep) + "h6 не более 0,01 мм.";
  const Sheet sheet = SheetFor(texts, m);
  Packer empty;
  empty.area = sheet.field.grown(-kEdgeGap);
  for (const Box& z : sheet.zones) empty.blocked.push_back(z.grown(kEdgeGap));
  Views views(s, sep, m);
  auto within = [](double v, double lo, double hi) { return v >= lo * (1 - 1e-9) && v <= hi * (1 + 1e-9); };
  const MainLayout& main = views.main(M);
  Packer withMain = empty;
  Point shift;
  if (!main.clean || !withMain.place(main.box, true, shift)) return false;
  for (double B : StandardScales()) {
    if (!within(B, M, 2 * M) || !views.viewB(B).clean) continue;
    Packer withB = withMain;
    if (!withB.place(views.viewB(B).box, false, shift)) continue;
    for (double A : StandardScales()) {
      if (!within(A, M, 4 * M) || !views.sectionAA(A).clean) continue;
      Packer withA = withB;
      if (!withA.place(views.sectionAA(A).box, false, shift)) continue;
      for (double C : StandardScales()) {
        if (!within(C, M, 4 * M) || !views.sectionBB(C).clean) continue;
        Packer all = withA;
        if (all.place(views.sectionBB(C).box, false, shift)) return true;
      }
    }
  }
  return false;
}

}  // namespace virdal
