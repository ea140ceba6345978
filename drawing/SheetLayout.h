#pragma once
// Where each view of the drawing sits on the sheet and at what scale.

namespace virdal::sheet {

// Offset of the whole sheet, added to every view origin.
inline constexpr double SheetX0 = 0, SheetY0 = 0;
// View origins.
inline constexpr double MainX0 = 600, MainY0 = 450;
inline constexpr double ViewBX0 = 700, ViewBY0 = 250;
inline constexpr double SectAX0 = 200, SectAY0 = 80;
inline constexpr double SectBX0 = 470, SectBY0 = 110;
// Scale factors: main view 5:1, view B 10:1, the two sections 20:1.
inline constexpr double M5 = 5, M10 = 10, M20 = 20;

}  // namespace virdal::sheet
