/*
 * Designs the drill for a hole, builds its geometry and turns the violations found into one
 * warning sentence. A hole the design refuses gives no warning here, just as a sound drill does,
 * so an empty result alone does not mean the hole can be made.
 */
#include "GeometryWarning.h"

#include "DrillGeometry.h"
#include "NumberText.h"
#include "SizeCalculation.h"

#include <stdexcept>

namespace virdal {

std::optional<std::string> GeometryWarning(double diameter, double depth) {
  Sizes sizes;
  try {
    sizes = CalculateSizes(diameter, depth);
  } catch (const std::domain_error&) {
    return std::nullopt;  // the design itself refuses such a hole, with its own message
  }
  const geometry::DrillGeometry g = geometry::BuildDrillGeometry(sizes);
  if (g.violations.empty()) return std::nullopt;
  std::string text = "Сверло для отверстия Ø" + PlainNumberText(diameter) + " × " + PlainNumberText(depth) +
                     " мм не может быть таким, как на чертеже: ";
  // The separator goes before each message but the first.
  for (std::size_t i = 0; i < g.violations.size(); ++i) text += (i ? "; " : "") + g.violations[i].message;
  return text + ".";
}

}  // namespace virdal
