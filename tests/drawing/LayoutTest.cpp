// The sheet layouts: auto keeps the classic script where it is right, and the
// fitted drawing passes every rule of the sheet check across the range.

#include "AppDrawingLayout.h"
#include "SizeCalculation.h"
#include "SweepDrills.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace virdal {
namespace {

PartTexts NewDrillTexts() {
  const NewPartsRow row = MakeNewPartsRow(1, 1);
  return {row.обозначение_детали, row.наименование_детали, row.наименование_и_марка_материала,
          row.код_материала, row.масса_детали};
}

// Over the whole range: the classic drawing as it is, and the fitted one,
// which must pass the gross and the strict rules. The table goes to stdout.
TEST(FittedLayout, PassesEveryRuleAcrossTheRange) {
  int classicUsable = 0, classicClean = 0, fittedClean = 0;
  std::printf("%-16s %14s %14s  %s\n", "drill", "classic g/s", "fitted g/s", "fitted scales");
  for (const test::SweepDrill& d : test::SweepDrills()) {
    const Sizes s = CalculateSizes(d.diameter, d.depth);
    const ChosenDrawing classic = BuildChosenDrawing(s, NewDrillTexts(), ',', DrawingLayout::Classic);
    const CheckedDrawing c = CheckDrawingScript(classic.script, classic.stages);
    const ChosenDrawing fitted = BuildChosenDrawing(s, NewDrillTexts(), ',', DrawingLayout::Fitted);
    const CheckedDrawing f = CheckDrawingScript(fitted.script, fitted.stages);
    classicUsable += c.report.gross() == 0;
    classicClean += c.report.violations.empty();
    fittedClean += f.report.violations.empty();
    std::printf("%-16s %8zu/%-5zu %8zu/%-5zu  %s\n", d.name().c_str(), c.report.gross(), c.report.strict(),
                f.report.gross(), f.report.strict(), DescribeScales(fitted.scales).c_str());
    EXPECT_TRUE(f.report.violations.empty()) << d.name() << ":\n" << f.report.text();
  }
  std::printf("classic: %d of %zu without gross violations, %d clean; fitted: %d clean\n", classicUsable,
              test::SweepDrills().size(), classicClean, fittedClean);
}

}  // namespace
}  // namespace virdal
