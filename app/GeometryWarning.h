#pragma once
// The warning for a drill whose sizes make a part that cannot exist as its
// drawing shows it (a fillet larger than its step, a neck of no thickness,
// …): the model of the drill's geometry names each size that breaks its
// condition. Such a drill is still designed and drawn (the windows ask
// first, the CLI prints the warning), as outside the drawings' range.

#include <optional>
#include <string>

namespace virdal {

// Nothing when the drill of this hole makes a part as drawn.
std::optional<std::string> GeometryWarning(double diameter, double depth);

}  // namespace virdal
