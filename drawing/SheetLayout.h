#pragma once
// Where each view of the drawing sits on the sheet and at what scale: the
// classic layout of this drill's working drawing, as its drawings have always
// been made. Sheet units are millimetres of the A1 sheet of the template
// (841 × 594, origin at its lower left corner). Each origin is the point a
// view's points are measured from: a point of the drill's axis in the main
// view and view B, the centre of a section. The places and scales fit
// drills of a few millimetres: the main view right of the middle, view B
// below it to the right, the sections at the lower left, clear of the title
// block at the lower right (other drills get the fitted layout,
// FittedLayout.h).

namespace virdal::sheet {

// Offset of the whole sheet, added to every view origin.
inline constexpr double SheetX0 = 0, SheetY0 = 0;
// View origins (sheet units).
inline constexpr double MainX0 = 600, MainY0 = 450;
inline constexpr double ViewBX0 = 700, ViewBY0 = 250;
inline constexpr double SectAX0 = 200, SectAY0 = 80;
inline constexpr double SectBX0 = 470, SectBY0 = 110;
// Scale factors: main view 5:1, view B 10:1, the two sections 20:1.
inline constexpr double M5 = 5, M10 = 10, M20 = 20;

}  // namespace virdal::sheet
