#pragma once
// Drills across the range the drawings are made for: holes from Ø0,1 to Ø50
// with depths of 1 to 15 diameters, 17 diameters × 5 depths.

#include "sizing/SizeCalculation.h"

#include <array>
#include <string>
#include <vector>

namespace virdal::test {

struct SweepDrill {
  double diameter = 0;
  double depth = 0;
  std::string name() const;
};

inline constexpr std::array<double, 17> kSweepDiameters = {
    0.1, 0.15, 0.2, 0.3, 0.5, 0.8, 1, 1.5, 2, 2.5, 4, 6, 10, 16, 25, 40, 50};
inline constexpr std::array<double, 5> kSweepDepthRatios = {1, 3, 6, 10, 15};

inline std::vector<SweepDrill> SweepDrills() {
  std::vector<SweepDrill> out;
  for (double d : kSweepDiameters)
    for (double k : kSweepDepthRatios) out.push_back({d, d * k});
  return out;
}

inline std::string SweepDrill::name() const {
  auto text = [](double v) {
    std::string s = std::to_string(v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    for (char& c : s)
      if (c == '.') c = ',';
    return s;
  };
  return "Ø" + text(diameter) + " × " + text(depth);
}

}  // namespace virdal::test
