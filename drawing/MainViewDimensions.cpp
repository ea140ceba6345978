// Main view: dimensions with their tolerances, and the block symbols; the
// classic placement of the main view (5:1 at 600, 450).

#include "SheetLayout.h"
#include "Stages.h"

#include <cmath>

namespace virdal {

namespace {
// Stacked deviations at 0.71 of the text height in colour 3.
constexpr std::string_view kUpper05 = "{}{\\H0.71x;\\C3;\\S +0.5^;}";
constexpr std::string_view kLower01 = "{}{\\H0.71x;\\C3;\\S ^-0.1;}";
constexpr std::string_view kUpper02 = "{}{\\H0.71x;\\C3;\\S +0.2^;}";

// Nearest whole number, halves to the even one (4.5 gives 4, 5.5 gives 6).
double RoundHalfEven(double v) {
  const double f = std::floor(v);
  const double d = v - f;
  if (d > 0.5) return f + 1;
  if (d < 0.5) return f;
  return std::fmod(f, 2) == 0 ? f : f + 1;
}
}  // namespace

MainViewPlacement ClassicMainView(const Sizes& s) {
  using namespace sheet;
  MainViewPlacement p;
  p.frame = {SheetX0 + MainX0, SheetY0 + MainY0, M5};
  const double X0 = p.frame.X0, Y0 = p.frame.Y0, M = p.frame.M;
  const double р2 = s.р2, р3 = s.р3, р4 = s.р4, р5 = s.р5, р6 = s.р6, р7 = s.р7, р8 = s.р8;
  p.WM1 = {X0 - M * (р4 + 5), Y0 + M * (р5 / 2 + 5)};
  p.WM2 = {X0 + 5 * M, Y0 - 5 * M};
  p.DM3 = {X0 + M * (р3 / 2 - р4), Y0 + M * (р5 / 2 - р6 + р3 / 3)};
  p.DM6 = {X0 - M * (р6 + р3 / 3), Y0 + M * (р5 / 2 - р6 + р3 / 3)};
  p.DM7 = {X0 + M * (р2 - р4 + р6), Y0 + M * (р5 / 2 + р3 / 2)};
  p.DM9 = {X0 + 30, Y0};  // 30 drawing units, not scaled
  p.DM12 = {X0 + M * (р3 - р4 - р8 - 0.1), Y0 - M * р3 / 2};
  p.DM14 = {X0 - M * (р4 + р3 / 3), Y0};
  p.DM15 = {X0 + M * (р3 / 2 - р4 - р8 - 0.1), Y0 + M * (р5 / 2 - р6 + р3 / 7)};
  p.DM17 = {X0 + M * (р3 + р3 / 2 - р4), Y0 + M * р3 / 10};
  p.DM18 = {{X0 + M * (р3 / 4 - р4), Y0 + M * (р7 / 2 + р7 / 8)}, "", {}};
  p.DM19 = {{X0 + M * (р3 / 4 - р4), Y0 - M * (р7 / 2 + р7 / 8)}, "0", {}};
  p.DM20 = {{X0 - M * (р6 + р3 / 2), Y0 + M * р5 / 2}, "0", {}};
  p.DM21 = {{X0 + M * (р3 + р3 / 5 - р4), Y0 + M * (р5 / 2 + р3)}, "0", {}};
  p.DM22 = {{X0 + M * (р3 / 4 + р3 / 3 - р4), Y0 + M * (р5 / 2 + р3)}, "0", {}};
  p.DM23 = {{X0 + M * (р3 / 4 + р3 / 3 - р4), Y0 - M * р3}, "0", {}};
  return p;
}

void WriteBlockMark(ScriptWriter& w, const char* block, const BlockMark& mark) {
  if (mark.leader.size() >= 2) {
    w.Answer("_.line");
    for (const Point& q : mark.leader) w.At(q);
    w.Enter();
  }
  w.Insert(block, mark.at, mark.rotation);
}

void WriteMainViewDimensions(ScriptWriter& w, const Sizes& s, const MainViewPlacement& p) {
  const double X0 = p.frame.X0, Y0 = p.frame.Y0, M = p.frame.M;
  const double р2 = s.р2, р3 = s.р3, р4 = s.р4, р5 = s.р5, р6 = s.р6, р7 = s.р7, р8 = s.р8;

  // Points on the outline: extension line origins and picks.
  const Point DM1{X0 - M * р4, Y0 + M * р7 / 2};
  const Point DM2{X0 + M * (р3 - р4), Y0 + M * (р5 / 2 - р6)};
  const Point DM4{X0 - M * р6, Y0 + M * р5 / 2};
  const Point DM5{X0, Y0 + M * (р5 / 2 - р6)};
  const Point DM8{X0 - M * р6, Y0 - M * р5 / 2};
  const Point DM10{X0 - M * р4, Y0};
  const Point DM11{X0 + M * (р2 - р4), Y0};
  const Point DM13{X0 - M * р4, Y0 - M * р7 / 2};
  const Point DM16{X0 + M * (р3 - р4 - р8), Y0 + M * (р5 / 2 - р6 - р8)};

  w.Layer("Razmery");
  w.DimStyle();
  w.Answer("_.dimlinear").At(DM1).At(DM2).Answer("_t");
  w.Plain(RoundHalfEven(р3)).Answer(kUpper05).At(p.DM3);
  w.Answer("_.dimlinear").At(DM4).At(DM5).Answer("_t");
  w.Plain(р6).Answer("x45%%d").At(p.DM6);
  w.Answer("_.dimlinear").At(DM1).At(DM5).Answer("_t");
  w.Plain(р4).Answer("h14").At(p.DM7);
  w.Answer("_.dimlinear").At(DM4).At(DM8).Answer("_t");
  w.Raw("%%c").Plain(р5).Answer("h6").At(p.DM9);
  w.Answer("_.dimlinear").At(DM10).At(DM11).Answer("_t");
  w.Plain(р2).Answer(kUpper05).At(p.DM12);
  w.Answer("_.dimlinear").At(DM1).At(DM13).Answer("_t");
  w.Plain(р7).Answer(kLower01).At(p.DM14);
  w.Answer("_.dimradius").Pick("a01", DM2).Answer("_t");
  w.Plain(р8).Answer(kUpper02).At(p.DM15);
  w.Answer("_.dimangular").Pick("a02", DM16).Pick("a03", DM10).Answer("_t");
  w.Plain(s.р9 / 2).Answer("%%d%%p20").At(p.DM17);
  WriteBlockMark(w, "sh0_4", p.DM18);
  WriteBlockMark(w, "sh0_8", p.DM19);
  WriteBlockMark(w, "sh0_4", p.DM20);
  WriteBlockMark(w, "b", p.DM21);
  WriteBlockMark(w, "a1", p.DM22);
  WriteBlockMark(w, "a2", p.DM23);
}

}  // namespace virdal
