#pragma once
// Designing a drill: the hole's two sizes checked, the 14 sizes calculated and
// the new drill stored, for the design window and virdal-cli alike.

#include <optional>
#include <string_view>

#include "store/Catalogue.h"
#include "app/HoleInput.h"

namespace virdal {

// Stores the drill for a hole of `diameter` × `depth` mm. Throws HoleInputError
// (nothing stored) when either size is zero, negative or not finite.
DesignedDrill DesignDrill(Catalogue& catalogue, double diameter, double depth);

// The same from the two texts as typed (the grammar of ParseHoleNumber).
DesignedDrill DesignDrill(Catalogue& catalogue, std::string_view diameterText,
                          std::string_view depthText, DecimalPoint point = DecimalPoint::Refused);

// The first drill of the catalogue, in the drill list's order, whose 14
// sizes are exactly those of a hole of `diameter` × `depth` mm (its rowCount
// left 0); nothing when there is none. Drills that cannot be read are passed
// over. The catalogue compares the sizes itself, through an index, in the
// same time at any size. Throws HoleInputError as DesignDrill does.
std::optional<DesignedDrill> FindDesignedDrill(Catalogue& catalogue, double diameter, double depth);

}  // namespace virdal
