#pragma once
// The 14 sizes of a twist drill, in millimetres (р9 … р12 are fixed numbers).

#include <array>

namespace virdal {

struct Sizes {
  double р1 = 0, р2 = 0, р3 = 0, р4 = 0, р5 = 0, р6 = 0, р7 = 0;
  double р8 = 0, р9 = 0, р10 = 0, р11 = 0, р12 = 0, р13 = 0, р14 = 0;

  // Size рn by its number n = 1 … 14 (the catalogue's column order).
  double& at(int n);
  double at(int n) const;

  bool operator==(const Sizes&) const = default;
};

// The catalogue column names "р1" … "р14" (UTF-8), index 0 is р1.
extern const std::array<const char*, 14> kSizeNames;

}  // namespace virdal
