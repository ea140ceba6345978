// Main view: dimensions with their tolerances, and the block symbols; the
// classic placement of the main view (5:1 at 600, 450).

#include "NumberText.h"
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

void DrawBlockMark(Pen& pen, const char* block, const BlockMark& mark) {
  if (mark.leader.size() >= 2) pen.Line(std::span<const Point>(mark.leader));
  pen.Insert(block, mark.at, mark.rotation);
}

MainViewTexts MainViewTextsOf(const Sizes& s, char sep) {
  MainViewTexts t;
  t.р3 = PlainNumberText(RoundHalfEven(s.р3), sep) + std::string(kUpper05);
  t.chamfer = PlainNumberText(s.р6, sep) + "x45%%d";
  t.р4 = PlainNumberText(s.р4, sep) + "h14";
  t.р5 = "%%c" + PlainNumberText(s.р5, sep) + "h6";
  t.р2 = PlainNumberText(s.р2, sep) + std::string(kUpper05);
  t.р7 = PlainNumberText(s.р7, sep) + std::string(kLower01);
  t.р8 = PlainNumberText(s.р8, sep) + std::string(kUpper02);
  t.angle = PlainNumberText(s.р9 / 2, sep) + "%%d%%p20";
  return t;
}

void DrawMainViewItem(Pen& pen, MainViewItem item, const MainViewPoints& p, const MainViewTexts& t,
                      const MainViewPlacement& pl) {
  using enum DimDirection;
  switch (item) {
    case MainViewItem::р3: return pen.Linear(p.DM1, p.DM2, Horizontal, false, t.р3, pl.DM3);
    case MainViewItem::Chamfer: return pen.Linear(p.DM4, p.DM5, Horizontal, false, t.chamfer, pl.DM6);
    case MainViewItem::р4: return pen.Linear(p.DM1, p.DM5, Horizontal, false, t.р4, pl.DM7);
    case MainViewItem::р5: return pen.Linear(p.DM4, p.DM8, Vertical, false, t.р5, pl.DM9);
    case MainViewItem::р2: return pen.Linear(p.DM10, p.DM11, Horizontal, false, t.р2, pl.DM12);
    case MainViewItem::р7: return pen.Linear(p.DM1, p.DM13, Vertical, false, t.р7, pl.DM14);
    case MainViewItem::р8: return pen.Radius("a01", p.DM2, t.р8, pl.DM15);
    case MainViewItem::Angle: return pen.Angular("a02", p.DM16, "a03", p.DM10, t.angle, pl.DM17);
    case MainViewItem::RoughnessWorking: return DrawBlockMark(pen, "sh0_4", pl.DM18);
    case MainViewItem::RoughnessWorkingBelow: return DrawBlockMark(pen, "sh0_8", pl.DM19);
    case MainViewItem::RoughnessShank: return DrawBlockMark(pen, "sh0_4", pl.DM20);
    case MainViewItem::ViewArrow: return DrawBlockMark(pen, "b", pl.DM21);
    case MainViewItem::SectionMarkAbove: return DrawBlockMark(pen, "a1", pl.DM22);
    case MainViewItem::SectionMarkBelow: return DrawBlockMark(pen, "a2", pl.DM23);
  }
}

void WriteMainViewDimensions(Pen& pen, char sep, const Sizes& s, const MainViewPlacement& pl) {
  const MainViewPoints p = MainViewPointsOf(s, pl.frame);
  const MainViewTexts t = MainViewTextsOf(s, sep);
  pen.Layer("Razmery");
  pen.DimStyle("Den_stil");
  for (MainViewItem item :
       {MainViewItem::р3, MainViewItem::Chamfer, MainViewItem::р4, MainViewItem::р5, MainViewItem::р2,
        MainViewItem::р7, MainViewItem::р8, MainViewItem::Angle, MainViewItem::RoughnessWorking,
        MainViewItem::RoughnessWorkingBelow, MainViewItem::RoughnessShank, MainViewItem::ViewArrow,
        MainViewItem::SectionMarkAbove, MainViewItem::SectionMarkBelow})
    DrawMainViewItem(pen, item, p, t, pl);
}

}  // namespace virdal
