#pragma once
// A triangulated surface of the drill's solid, in millimetres of the part:
// the drill's axis along z from the tip. Each triangle lists its corners
// counterclockwise seen from outside, so its normal points out of the part.

#include <array>
#include <cstdint>
#include <vector>

namespace virdal::model {

struct Mesh {
  std::vector<std::array<double, 3>> points;
  std::vector<std::array<std::uint32_t, 3>> triangles;
};

}  // namespace virdal::model
