#pragma once
// The 14 sizes of a twist drill: one row of the catalogue's table Размеры,
// one column each. What each is on the drawing, with the rule that gives it
// (SizeCalculation.cpp); lengths in millimetres, angles in degrees. The
// drawing lies along its axis with its thin end on the left.

#include <array>

namespace virdal {

struct Sizes {
  double р1 = 0;   // diameter of the drill: the hole's (view B, Ø р1 −0,003)
  double р2 = 0;   // length of the reduced part, left end to the shoulder (2 × depth)
  double р3 = 0;   // length from the left end to the arc where the taper begins (р2 / 1,9)
  double р4 = 0;   // overall length of the drill, fit h14 (3 × р2)
  double р5 = 0;   // diameter of the body right of the shoulder, fit h6 (3 × р1)
  double р6 = 0;   // size of the 45° chamfers at both ends of the body (р4 / 65)
  double р7 = 0;   // height of the left end face, the tip (= р6)
  double р8 = 0;   // radius of the arc at the start of the taper (= р6)
  double р9 = 0;   // angle of the taper, 4; the main view shows half of it
  double р10 = 0;  // angle of the tip on view B, 90; shown as its half, ±20′
  double р11 = 0;  // angle in section A-A, 20 (±1°)
  double р12 = 0;  // angle in section Б-Б, 60 (±1°)
  double р13 = 0;  // the length dimensioned in both sections, −0,05 (р6 / 2,4)
  double р14 = 0;  // the unit of every offset in section Б-Б (= р13)

  // Size рn by its number n = 1 … 14 (the catalogue's column order).
  double& at(int n);
  double at(int n) const;

  bool operator==(const Sizes&) const = default;
};

// The catalogue column names "р1" … "р14" (UTF-8), index 0 is р1.
extern const std::array<const char*, 14> kSizeNames;

}  // namespace virdal
