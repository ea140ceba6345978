#pragma once
// The command-line script of one drill's working drawing: one UTF-8 string,
// character 13 ending every answer, no line feed.

#include "DrillRecords.h"
#include "Sizes.h"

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

// Where each stage of a built script begins.
struct DrawingScriptStage {
  const char* name = "";   // "main-view-outline", "main-view-dimensions", "view-b",
                           // "section-a-a", "section-b-b", "texts"
  std::size_t begin = 0;   // byte offset of its first command in the script
};
inline constexpr std::size_t kDrawingScriptStageCount = 6;
using DrawingScriptStages = std::array<DrawingScriptStage, kDrawingScriptStageCount>;

// The same script, also telling where each of its six stages begins.
std::string BuildDrawingScript(const Sizes& sizes, const PartTexts& texts, char decimalSeparator,
                               DrawingScriptStages& stages);

// The script of the same six stages with the views placed by `plan`
// (Stages.h: ClassicPlan gives the script above, FittedPlan one fitted to the drill).
struct SheetPlan;
std::string BuildDrawingScript(const Sizes& sizes, const PartTexts& texts, char decimalSeparator,
                               const SheetPlan& plan, DrawingScriptStages& stages);

}  // namespace virdal
