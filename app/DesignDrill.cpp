#include "app/DesignDrill.h"

#include <string>

#include "sizing/NumberText.h"
#include "sizing/SizeCalculation.h"

namespace virdal {

namespace {

void Check(double value, const char* field, HoleDimension dimension) {
  if (const auto problem = CheckHoleNumber(value, dimension))
    throw HoleInputError(*problem, field, PlainNumberText(value));
}

}  // namespace

DesignedDrill DesignDrill(Catalogue& catalogue, double diameter, double depth) {
  Check(diameter, kDiameterField, HoleDimension::Diameter);
  Check(depth, kDepthField, HoleDimension::Depth);
  return catalogue.appendDrill(CalculateSizes(diameter, depth));
}

DesignedDrill DesignDrill(Catalogue& catalogue, std::string_view diameterText,
                          std::string_view depthText, DecimalPoint point) {
  const double diameter = ReadHoleSize(diameterText, kDiameterField, point);
  const double depth = ReadHoleSize(depthText, kDepthField, point);
  return catalogue.appendDrill(CalculateSizes(diameter, depth));
}

std::optional<DesignedDrill> FindDesignedDrill(Catalogue& catalogue, double diameter, double depth) {
  Check(diameter, kDiameterField, HoleDimension::Diameter);
  Check(depth, kDepthField, HoleDimension::Depth);
  return catalogue.findDrillWithSizes(CalculateSizes(diameter, depth));
}

}  // namespace virdal
