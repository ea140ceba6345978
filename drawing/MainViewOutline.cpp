// Main view: the upper half of the outline, mirrored about the axis, one
// more line on the upper half only, and the axis on its own layer.

#include "Stages.h"

namespace virdal {

MainViewPoints MainViewPointsOf(const Sizes& s, const ViewFrame& f) {
  const double X0 = f.X0, Y0 = f.Y0, M = f.M;
  const double р2 = s.р2, р3 = s.р3, р4 = s.р4, р5 = s.р5, р6 = s.р6, р7 = s.р7, р8 = s.р8;
  MainViewPoints p;
  p.PM1 = {X0, Y0};
  p.PM2 = {X0, Y0 + M * (р5 / 2 - р6)};
  p.PM3 = {X0 - M * р6, Y0 + M * р5 / 2};
  p.PM4 = {X0 - M * р6, Y0};
  p.PM5 = {X0 + M * (р2 - р4 + р6), Y0 + M * р5 / 2};
  p.PM6 = {X0 + M * (р2 - р4 + р6), Y0};
  p.PM7 = {X0 + M * (р2 - р4), Y0 + M * (р5 / 2 - р6)};
  p.PM8 = {X0 + M * (р2 - р4), Y0};
  p.PM9 = {X0 + M * (р3 - р4), Y0 + M * (р5 / 2 - р6)};
  p.PM10 = {X0 + M * (р3 - р4 - р8), Y0 + M * (р5 / 2 - р6 - р8)};
  // 0.1 drawing units left of PM10 (not scaled), PM12 0.1 size units left.
  p.PM11 = {X0 + M * (р3 - р4 - р8) - 0.1, Y0 + M * (р5 / 2 - р6 - р8)};
  p.PM12 = {X0 + M * (р3 - р4 - р8 - 0.1), Y0 + M * (р5 / 2 - р6 - р8)};
  p.PM13 = {X0 - M * р4, Y0 + M * р7 / 2};
  p.PM14 = {X0 - M * р4, Y0};
  p.PM15 = {X0 + M * (р3 - р4 - р8 - 0.1), Y0};
  p.PM16 = {X0 + M * (р3 / 4 - р4), Y0 + M * (р7 / 2 + р7 / 8)};
  p.PM17 = {X0 + M * (р3 / 4 - р4), Y0};
  p.PM18 = {X0 - M * р4, Y0 + M * (р7 / 2 - р7 / 3)};
  p.PM19 = {X0 + M * (р3 - р4 - р8 - 0.1), Y0 + M * (р5 / 2 - р6 - р8 - р7 / 3)};
  p.AM1 = {X0 + M * р6, Y0};
  p.AM2 = {X0 - M * (р4 + р6), Y0};
  p.DM1 = {X0 - M * р4, Y0 + M * р7 / 2};
  p.DM2 = {X0 + M * (р3 - р4), Y0 + M * (р5 / 2 - р6)};
  p.DM4 = {X0 - M * р6, Y0 + M * р5 / 2};
  p.DM5 = {X0, Y0 + M * (р5 / 2 - р6)};
  p.DM8 = {X0 - M * р6, Y0 - M * р5 / 2};
  p.DM10 = {X0 - M * р4, Y0};
  p.DM11 = {X0 + M * (р2 - р4), Y0};
  p.DM13 = {X0 - M * р4, Y0 - M * р7 / 2};
  p.DM16 = {X0 + M * (р3 - р4 - р8), Y0 + M * (р5 / 2 - р6 - р8)};
  return p;
}

void DrawMainViewOutline(Pen& pen, const MainViewPoints& p, Point windowFrom, Point windowTo) {
  pen.Layer("Osnovnie");
  pen.Line({p.PM1, p.PM2, p.PM3, p.PM4});
  pen.Line({p.PM3, p.PM5, p.PM6});
  pen.Line({p.PM5, p.PM7, p.PM8});
  pen.Line({p.PM7, p.PM9});
  pen.Arc(p.PM9, p.PM10, p.PM11);
  pen.Name("a01");
  pen.Line({p.PM12, p.PM13});
  pen.Name("a02");
  pen.Line({p.PM13, p.PM14});
  pen.Line({p.PM12, p.PM15});
  pen.Line({p.PM16, p.PM17});
  // Window from upper left to lower right around the half outline; the
  // mirror line is the axis.
  pen.Mirror(windowFrom, windowTo, p.PM1, p.PM14);
  pen.Line({p.PM18, p.PM19});
  pen.Layer("Osevie");
  pen.Line({p.AM1, p.AM2});
  pen.Name("a03");
}

void WriteMainViewOutline(Pen& pen, const Sizes& s, const MainViewPlacement& pl) {
  DrawMainViewOutline(pen, MainViewPointsOf(s, pl.frame), pl.WM1, pl.WM2);
}

}  // namespace virdal
