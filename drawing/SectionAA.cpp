// Section A-A: a six-sided cross-section inside an auxiliary circle,
// its centre lines, the angle р11 and the length р13, and the caption.

#include "SheetLayout.h"
#include "Stages.h"

namespace virdal {

namespace {
// The section's radius: twice the half-height р5/2 - р6 drawn at half the
// section's scale (view B's scale in the classic layout: 2·10 = 20).
double SectionRadius(const Sizes& s, double M) {
  const double half = M / 2;
  return 2 * (half * s.р5 / 2 - half * s.р6);
}
}  // namespace

SectionAAPlacement ClassicSectionAA(const Sizes& s) {
  using namespace sheet;
  SectionAAPlacement p;
  p.frame = {SheetX0 + SectAX0, SheetY0 + SectAY0, M20};
  const double X0 = p.frame.X0, Y0 = p.frame.Y0, M = p.frame.M;
  const double р13 = s.р13;
  const double RA = SectionRadius(s, M);
  p.DA1 = {X0 - 8.5 * RA / 10, Y0 + RA / 2 + 3.5 * M * р13};
  p.DA2 = {X0 - 9.5 * RA / 10 - 3 * M * р13, Y0};
  p.TA1 = {X0, Y0 + RA / 2 + 5 * M * р13};
  p.caption = "A-A (M20:1)";  // Latin A and M
  return p;
}

void WriteSectionAA(ScriptWriter& w, const Sizes& s, const SectionAAPlacement& p) {
  const double X0 = p.frame.X0, Y0 = p.frame.Y0, M = p.frame.M;
  const double RA = SectionRadius(s, M);

  const Point CA0{X0, Y0};
  const Point RA1{X0 + RA, Y0};
  const Point PA1{X0 + 2 * RA / 3, Y0 + RA / 2};
  const Point PA2{X0 - 8.5 * RA / 10, Y0 + RA / 2};
  const Point PA3{X0 - 9.5 * RA / 10, Y0 + RA / 2 - RA / 5};
  const Point PA4{X0 - 2 * RA / 3, Y0 - RA / 2};
  const Point PA5{X0 + 8.5 * RA / 10, Y0 - RA / 2};
  const Point PA6{X0 + 9.5 * RA / 10, Y0 - RA / 2 + RA / 5};
  const Point HA1{X0 + RA + 3, Y0};
  const Point HA2{X0 - RA - 3, Y0};
  const Point VA1{X0, Y0 + RA + 3};
  const Point VA2{X0, Y0 - RA - 3};

  w.Layer("Vspomogatelnie");
  w.Answer("_.circle").At(CA0).At(RA1);
  w.Layer("Osnovnie");
  w.Answer("_.line").At(PA1).At(PA2).At(PA3).At(PA4).At(PA5).At(PA6).Answer("_c");
  w.Layer("Shtrichovka");
  w.Line({PA3, PA4}).Handle("a06");
  w.Layer("Osevie");
  w.Line({HA1, HA2});
  w.Line({VA1, VA2}).Handle("a07");
  w.Layer("Razmery");
  w.Answer("_.dimangular").Pick("a06", PA3).Pick("a07", VA2).Answer("_t");
  w.Plain(s.р11).Answer("%%d%%p1%%d").At(p.DA1);
  w.Answer("_.dimlinear").At(PA2).At(PA3).Answer("_v").Answer("_t");
  w.Plain(s.р13).Answer("{}{\\H0.71x;\\C3;\\S ^-0.05;}").At(p.DA2);
  w.Layer("Text");
  w.Text(p.TA1, "7", "0", p.caption);
}

}  // namespace virdal
