#include "DesignDrill.h"

#include <algorithm>
#include <string>
#include <vector>

#include "NumberText.h"
#include "SizeCalculation.h"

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
  const Sizes wanted = CalculateSizes(diameter, depth);
  std::vector<int> ids;
  for (const DrillListEntry& e : catalogue.drillList()) {
    bool ok = false;
    const int id = e.idText.toInt(&ok);
    if (ok) ids.push_back(id);
  }
  // Read in chunks, so that a large catalogue is not held in memory at once.
  constexpr std::size_t kChunk = 512;
  for (std::size_t from = 0; from < ids.size(); from += kChunk) {
    const std::vector<int> chunk(ids.begin() + std::ptrdiff_t(from),
                                 ids.begin() + std::ptrdiff_t(std::min(ids.size(), from + kChunk)));
    const std::vector<DrillRead> read = catalogue.loadDrillsForDrawing(chunk);
    for (std::size_t i = 0; i < read.size(); ++i)
      if (read[i].error.empty() && read[i].drill.sizes == wanted)
        return DesignedDrill{chunk[i], 0, QString::fromStdString(read[i].drill.texts.обозначение_детали)};
  }
  return std::nullopt;
}

}  // namespace virdal
