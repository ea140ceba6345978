// Main view, 5:1: dimensions with their tolerances, and the block symbols.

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

void WriteMainViewDimensions(ScriptWriter& w, const Sizes& s) {
  using namespace sheet;
  const double X0 = SheetX0 + MainX0, Y0 = SheetY0 + MainY0, M = M5;
  const double р2 = s.р2, р3 = s.р3, р4 = s.р4, р5 = s.р5, р6 = s.р6, р7 = s.р7, р8 = s.р8;

  const Point DM1{X0 - M * р4, Y0 + M * р7 / 2};
  const Point DM2{X0 + M * (р3 - р4), Y0 + M * (р5 / 2 - р6)};
  const Point DM3{X0 + M * (р3 / 2 - р4), Y0 + M * (р5 / 2 - р6 + р3 / 3)};
  const Point DM4{X0 - M * р6, Y0 + M * р5 / 2};
  const Point DM5{X0, Y0 + M * (р5 / 2 - р6)};
  const Point DM6{X0 - M * (р6 + р3 / 3), Y0 + M * (р5 / 2 - р6 + р3 / 3)};
  const Point DM7{X0 + M * (р2 - р4 + р6), Y0 + M * (р5 / 2 + р3 / 2)};
  const Point DM8{X0 - M * р6, Y0 - M * р5 / 2};
  const Point DM9{X0 + 30, Y0};  // 30 drawing units, not scaled
  const Point DM10{X0 - M * р4, Y0};
  const Point DM11{X0 + M * (р2 - р4), Y0};
  const Point DM12{X0 + M * (р3 - р4 - р8 - 0.1), Y0 - M * р3 / 2};
  const Point DM13{X0 - M * р4, Y0 - M * р7 / 2};
  const Point DM14{X0 - M * (р4 + р3 / 3), Y0};
  const Point DM15{X0 + M * (р3 / 2 - р4 - р8 - 0.1), Y0 + M * (р5 / 2 - р6 + р3 / 7)};
  const Point DM16{X0 + M * (р3 - р4 - р8), Y0 + M * (р5 / 2 - р6 - р8)};
  const Point DM17{X0 + M * (р3 + р3 / 2 - р4), Y0 + M * р3 / 10};
  const Point DM18{X0 + M * (р3 / 4 - р4), Y0 + M * (р7 / 2 + р7 / 8)};
  const Point DM19{X0 + M * (р3 / 4 - р4), Y0 - M * (р7 / 2 + р7 / 8)};
  const Point DM20{X0 - M * (р6 + р3 / 2), Y0 + M * р5 / 2};
  const Point DM21{X0 + M * (р3 + р3 / 5 - р4), Y0 + M * (р5 / 2 + р3)};
  const Point DM22{X0 + M * (р3 / 4 + р3 / 3 - р4), Y0 + M * (р5 / 2 + р3)};
  const Point DM23{X0 + M * (р3 / 4 + р3 / 3 - р4), Y0 - M * р3};

  w.Layer("Razmery");
  w.DimStyle();
  w.Answer("_.dimlinear").At(DM1).At(DM2).Answer("_t");
  w.Plain(RoundHalfEven(р3)).Answer(kUpper05).At(DM3);
  w.Answer("_.dimlinear").At(DM4).At(DM5).Answer("_t");
  w.Plain(р6).Answer("x45%%d").At(DM6);
  w.Answer("_.dimlinear").At(DM1).At(DM5).Answer("_t");
  w.Plain(р4).Answer("h14").At(DM7);
  w.Answer("_.dimlinear").At(DM4).At(DM8).Answer("_t");
  w.Raw("%%c").Plain(р5).Answer("h6").At(DM9);
  w.Answer("_.dimlinear").At(DM10).At(DM11).Answer("_t");
  w.Plain(р2).Answer(kUpper05).At(DM12);
  w.Answer("_.dimlinear").At(DM1).At(DM13).Answer("_t");
  w.Plain(р7).Answer(kLower01).At(DM14);
  w.Answer("_.dimradius").Pick("a01", DM2).Answer("_t");
  w.Plain(р8).Answer(kUpper02).At(DM15);
  w.Answer("_.dimangular").Pick("a02", DM16).Pick("a03", DM10).Answer("_t");
  w.Plain(s.р9 / 2).Answer("%%d%%p20").At(DM17);
  w.Insert("sh0_4", DM18, "");
  w.Insert("sh0_8", DM19, "0");
  w.Insert("sh0_4", DM20, "0");
  w.Insert("b", DM21, "0");
  w.Insert("a1", DM22, "0");
  w.Insert("a2", DM23, "0");
}

}  // namespace virdal
