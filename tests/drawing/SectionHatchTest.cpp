// The hatch spacing of a section by its area on the sheet (GOST 2.306).

#include "drawing/SectionHatch.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace virdal {
namespace {

TEST(SectionHatchScale, SpacingOneToTenMillimetresOnTheSheet) {
  const std::vector<std::pair<double, double>> cases = {
      {0, 1}, {25, 1}, {400, 2}, {900, 3}, {2500, 5}, {3000, 5.5}, {10000, 10}, {1e6, 10}, {-5, 1}};
  for (const auto& [area, spacing] : cases) EXPECT_NEAR(SectionHatchScale(area) * 3.175, spacing, 1e-9) << area;
}

}  // namespace
}  // namespace virdal
