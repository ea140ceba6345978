// Main view: the upper half of the outline, mirrored about the axis, one
// more line on the upper half only, and the axis on its own layer.

#include "Stages.h"

namespace virdal {

void WriteMainViewOutline(ScriptWriter& w, const Sizes& s, const MainViewPlacement& p) {
  const double X0 = p.frame.X0, Y0 = p.frame.Y0, M = p.frame.M;
  const double р2 = s.р2, р3 = s.р3, р4 = s.р4, р5 = s.р5, р6 = s.р6, р7 = s.р7, р8 = s.р8;

  const Point PM1{X0, Y0};
  const Point PM2{X0, Y0 + M * (р5 / 2 - р6)};
  const Point PM3{X0 - M * р6, Y0 + M * р5 / 2};
  const Point PM4{X0 - M * р6, Y0};
  const Point PM5{X0 + M * (р2 - р4 + р6), Y0 + M * р5 / 2};
  const Point PM6{X0 + M * (р2 - р4 + р6), Y0};
  const Point PM7{X0 + M * (р2 - р4), Y0 + M * (р5 / 2 - р6)};
  const Point PM8{X0 + M * (р2 - р4), Y0};
  const Point PM9{X0 + M * (р3 - р4), Y0 + M * (р5 / 2 - р6)};
  const Point PM10{X0 + M * (р3 - р4 - р8), Y0 + M * (р5 / 2 - р6 - р8)};
  // 0.1 drawing units left of PM10 (not scaled), PM12 0.1 size units left.
  const Point PM11{X0 + M * (р3 - р4 - р8) - 0.1, Y0 + M * (р5 / 2 - р6 - р8)};
  const Point PM12{X0 + M * (р3 - р4 - р8 - 0.1), Y0 + M * (р5 / 2 - р6 - р8)};
  const Point PM13{X0 - M * р4, Y0 + M * р7 / 2};
  const Point PM14{X0 - M * р4, Y0};
  const Point PM15{X0 + M * (р3 - р4 - р8 - 0.1), Y0};
  const Point PM16{X0 + M * (р3 / 4 - р4), Y0 + M * (р7 / 2 + р7 / 8)};
  const Point PM17{X0 + M * (р3 / 4 - р4), Y0};
  const Point PM18{X0 - M * р4, Y0 + M * (р7 / 2 - р7 / 3)};
  const Point PM19{X0 + M * (р3 - р4 - р8 - 0.1), Y0 + M * (р5 / 2 - р6 - р8 - р7 / 3)};
  const Point AM1{X0 + M * р6, Y0};
  const Point AM2{X0 - M * (р4 + р6), Y0};

  w.Layer("Osnovnie");
  w.Line({PM1, PM2, PM3, PM4});
  w.Line({PM3, PM5, PM6});
  w.Line({PM5, PM7, PM8});
  w.Line({PM7, PM9});
  // The three-point arc takes no closing empty answer.
  w.Answer("_.arc").At(PM9).At(PM10).At(PM11).Handle("a01");
  w.Line({PM12, PM13}).Handle("a02");
  w.Line({PM13, PM14});
  w.Line({PM12, PM15});
  w.Line({PM16, PM17});
  // Window from upper left to lower right around the half outline; the
  // mirror line is the axis; the last empty answer keeps the originals.
  w.Answer("_.mirror").At(p.WM1).At(p.WM2).Enter().At(PM1).At(PM14).Enter();
  w.Line({PM18, PM19});
  w.Layer("Osevie");
  w.Line({AM1, AM2}).Handle("a03");
}

}  // namespace virdal
