#pragma once
// How a section is hatched on the sheet (GOST 2.306): pattern ANSI31 at
// angle 0, whose lines run at 45°, 3,175 mm apart at scale 1; the scale
// chosen so that the lines stand 1 to 10 mm apart by the section's size.

#include <algorithm>
#include <cmath>

namespace virdal {

inline constexpr const char* kSectionHatchPattern = "ANSI31";
inline constexpr double kSectionHatchAngle = 0;  // ANSI31's own lines are at 45°

// The pattern scale of ANSI31 for a section whose hatched area on the sheet
// is `areaMm2` square millimetres: the lines 1 to 10 mm apart on the sheet,
// the spacing growing with the square root of the area (a tenth of the side
// of the square of that area) in steps of 0.5 mm.
inline double SectionHatchScale(double areaMm2) {
  const double side = std::sqrt(std::max(0.0, std::isfinite(areaMm2) ? areaMm2 : 0.0));
  const double spacing = std::clamp(std::round(side / 10 * 2) / 2, 1.0, 10.0);
  return spacing / 3.175;
}

}  // namespace virdal
