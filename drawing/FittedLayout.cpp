#include "FittedLayout.h"

#include "NumberText.h"

namespace virdal {

const std::vector<double>& StandardScales() {
  static const std::vector<double> scales = {100, 50, 40, 20, 10, 5, 4, 2.5, 2, 1,
                                             1 / 2.0, 1 / 2.5, 1 / 4.0, 1 / 5.0, 1 / 10.0, 1 / 15.0,
                                             1 / 20.0, 1 / 25.0, 1 / 40.0, 1 / 50.0, 1 / 75.0, 1 / 100.0,
                                             1 / 200.0, 1 / 400.0, 1 / 500.0, 1 / 800.0, 1 / 1000.0};
  return scales;
}

std::string ScaleText(double factor, char sep) {
  if (factor >= 1) return PlainNumberText(factor, sep) + ":1";
  return "1:" + PlainNumberText(1 / factor, sep);
}

std::optional<SheetPlan> FittedPlan(const Sizes&, char, const layout::SheetMeasure&, FittedScales*, double) {
  return std::nullopt;
}

}  // namespace virdal
