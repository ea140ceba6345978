#pragma once
// The 14 sizes of a drill from the hole's diameter and depth, and the
// catalogue row of a new drill.

#include "sizing/Sizes.h"

#include <string>

namespace virdal {

// Throws std::domain_error when a size comes out infinite or not a number.
Sizes CalculateSizes(double holeDiameter, double holeDepth);

// The parts row of a new drill; rowCount is the number of sizes rows with the
// new one, sizesId the id the catalogue gave the new sizes row.
struct NewPartsRow {
  int код_детали = 1;
  std::string наименование_детали;
  std::string обозначение_детали;
  std::string масса_детали;
  std::string код_материала;
  std::string наименование_и_марка_материала;
  int №_чертежа = 0;
  int id = 0;
};
NewPartsRow MakeNewPartsRow(long long rowCount, int sizesId);

// "000.000-0" followed by the row count: 7 gives 000.000-07, 12 gives 000.000-012.
std::string DesignationFor(long long rowCount);

}  // namespace virdal
