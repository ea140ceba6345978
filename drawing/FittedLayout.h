#pragma once
// The fitted layout: the four views of the classic drawing, with the same
// dimensions, symbols and captions, each at a standard scale (GOST 2.302) and
// placed on the A1 sheet for the drill at hand — the main view at the largest
// scale at which the whole sheet can be laid out, view B at the largest that
// fits up to twice the main view's, each section up to four times it.
//
// Placing needs to know how the CAD program draws a text, a block or a
// dimension; the layout asks a SheetMeasure, which the program gives from its
// drawing engine, so that the layout and the sheet check measure alike.

#include "SheetMeasure.h"
#include "Stages.h"

#include <optional>
#include <string>
#include <vector>

namespace virdal {


// Standard scales (GOST 2.302), as factors: 100 for 100:1, 0.5 for 1:2.
const std::vector<double>& StandardScales();
// "2,5:1", "1:4", "1:1" with the given decimal separator.
std::string ScaleText(double factor, char decimalSeparator = ',');

struct FittedScales {
  double main = 0, viewB = 0, sectionAA = 0, sectionBB = 0;
};

// The fitted plan of the drill. When even the smallest standard scale does
// not let the sheet be laid out, the views at that scale one under another,
// for the sheet check to say what breaks; nullopt only when `scaleCap`, which
// limits the main view's scale (the caller steps it down when a plan is
// refused), is below the smallest scale.
std::optional<SheetPlan> FittedPlan(const Sizes& s, char decimalSeparator, const layout::SheetMeasure& measure,
                                    FittedScales* scales = nullptr, double scaleCap = 1e9);

// Whether, with the main view at `mainScale`, some scales of the other views
// (view B up to twice it, the sections up to four times it) let every view be
// laid out cleanly and packed on the sheet: every combination tried, for
// telling whether the plan's search missed a larger scale.
bool SomePlanPacksCleanly(const Sizes& s, char decimalSeparator, const layout::SheetMeasure& measure,
                          double mainScale);

}  // namespace virdal
