#pragma once
// The command-line script of one drill's working drawing: one UTF-8 string,
// character 13 ending every answer, no line feed.

#include "records/DrillRecords.h"
#include "drawing/SheetContract.h"
#include "sizing/Sizes.h"

#include <array>
#include <cstddef>
#include <string>

namespace virdal {

// Refuses a part text holding a control character (a carriage return or a
// line feed would end the CAD program's answer early and type the rest as
// commands): throws std::invalid_argument naming the field.
void CheckPartTexts(const PartTexts& texts);

// The whole script: six stages, in order. `decimalSeparator` is the separator
// of the plain number texts inside dimension texts; coordinates always use ".".
// Refuses unsafe part texts as CheckPartTexts does.
std::string BuildDrawingScript(const Sizes& sizes, const PartTexts& texts,
                               char decimalSeparator = ',');

// A section's cutting line on the sheet, as the view that shows it has it:
// the line through (ax, ay) and (bx, by); its marks' base points stand on it
// and their strokes run along it. The main view shows А-А's (across the axis
// at its place), view B Б-Б's plane.
struct SectionCutLine {
  sheet::Stage section = sheet::Stage::SectionAA;
  double ax = 0, ay = 0, bx = 0, by = 0;
};

// Where each stage of a built script begins, and what the sheet check needs
// to know of it: its view's scale and the cutting places it marks.
struct DrawingScriptStage {
  const char* name = "";   // "main-view-outline", "main-view-dimensions", "view-b",
                           // "section-a-a", "section-b-b", "texts" (sheet::kStages)
  std::size_t begin = 0;   // byte offset of its first command in the script
  sheet::Stage stage = sheet::Stage::MainViewOutline;
  double scale = 0;        // its view's scale, 0 for the texts
  bool marksCut = false;   // it draws the marks of `cut`
  SectionCutLine cut;
};
inline constexpr std::size_t kDrawingScriptStageCount = 6;
using DrawingScriptStages = std::array<DrawingScriptStage, kDrawingScriptStageCount>;

// The same script, also telling where each of its six stages begins.
std::string BuildDrawingScript(const Sizes& sizes, const PartTexts& texts, char decimalSeparator,
                               DrawingScriptStages& stages);

// Where section A-A cuts the blade: its distance from the tip, as the
// drill's geometry model has it (7·р3/12 of р3 as written).
double SectionAAPlace(const Sizes& sizes);

// The script of the same six stages with the views placed by `plan`
// (Stages.h: ClassicPlan gives the script above, FittedPlan one fitted to the drill).
struct SheetPlan;
std::string BuildDrawingScript(const Sizes& sizes, const PartTexts& texts, char decimalSeparator,
                               const SheetPlan& plan, DrawingScriptStages& stages);

}  // namespace virdal
