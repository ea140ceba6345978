#pragma once
// Which layout a drill's drawing gets, and the sheet check of a drawing
// script on the engine's template.
//   classic — the fixed sheet layout (5:1, 10:1, 20:1), the same script for
//             every drill;
//   fitted  — the same views at standard scales, placed for the drill;
//   auto    — classic when its drawing passes the gross rules of the sheet
//             check, else fitted.
// The default is fitted, the drawing whose lines follow its dimensions.

#include "drawing/DrawingScript.h"
#include "cad/SheetCheck.h"
#include "cad/StagedRun.h"

#include <memory>
#include <string>
#include <vector>

namespace virdal {

enum class DrawingLayout { Classic, Fitted, Auto };
inline constexpr DrawingLayout kDefaultDrawingLayout = DrawingLayout::Fitted;

// "classic", "fitted", "auto" (any case); throws std::invalid_argument with a
// Russian message naming the allowed values.
DrawingLayout ParseDrawingLayout(const std::string& text);
const char* DrawingLayoutName(DrawingLayout layout);

// Scales of the four views as factors (5 for 5:1, 0.5 for 1:2).
struct DrawingScales {
  double main = 0, viewB = 0, sectionAA = 0, sectionBB = 0;
};

struct CheckedDrawing;

// A built script and how it was chosen.
struct ChosenDrawing {
  std::string script;
  DrawingScriptStages stages;
  DrawingLayout layout = DrawingLayout::Classic;  // the one used: classic or fitted
  bool chosenByAuto = false;  // auto was asked for and chose `layout`
  DrawingScales scales;
  // The gross violations of the classic drawing, when it was checked: all
  // of them with `checkClassic`; under auto alone, empty also when its
  // outline plainly leaves the field and no check was needed to say so.
  std::vector<cad::Violation> classicGross;
  // What the drill's geometry model finds impossible in its sizes (a fillet
  // larger than its step, …): gross violations of every layout's drawing,
  // which is made all the same.
  std::vector<std::string> partViolations;  // the model's Russian messages
  // The drawing's name for the link (PrepareDrawing: the drill's designation).
  std::string name;
  // The drill drawn (PrepareDrawing), for what is made of it beside the
  // drawing (its 3D model).
  DrillForDrawing drill;
  // A fitted drawing as the layout ran it on the template, with the report
  // of the placement rules: the whole check adds only the rules on what the
  // views draw, instead of running the script again.
  std::shared_ptr<CheckedDrawing> placementChecked;
};

// Builds the script of the drill in the requested layout. With `checkClassic`
// a classic drawing is checked too (the windows warn before sending a
// classic drawing that breaks the sheet). Refuses unsafe part texts as
// BuildDrawingScript does.
ChosenDrawing BuildChosenDrawing(const Sizes& sizes, const PartTexts& texts, char decimalSeparator,
                                 DrawingLayout requested, bool checkClassic = false);

// "главный вид 2:1, вид B 4:1, сечения A-A 10:1 и Б-Б 20:1": the scales as a
// designer reads them.
std::string DescribeScales(const DrawingScales& scales, char decimalSeparator = ',');

// A script run stage by stage on a fresh copy of the engine's template, and
// the sheet check of the result.
struct CheckedDrawing {
  cad::Drawing drawing;
  cad::StagedRun run;
  std::vector<cad::SheetPart> parts;
  cad::SheetReport report;
};
// Without `strict`, the gross rules only, stopping at the first violation
// with `firstGrossOnly`. `rules`: the placement rules only (the fitted
// layout's scale search) or those and the rules on what the views draw.
CheckedDrawing CheckDrawingScript(const std::string& script, const DrawingScriptStages& stages,
                                  bool strict = true, bool firstGrossOnly = false,
                                  cad::SheetRules rules = cad::SheetRules::All);

// The whole sheet check of a chosen drawing, as `check` reports it: the
// part's impossible sizes first, then every rule of the sheet.
CheckedDrawing CheckChosenDrawing(const ChosenDrawing& chosen);

// What the drawing's messages say of a part its sizes cannot make («Сверло
// не может быть таким, как на чертеже: …»); empty when it can be made.
std::string PartViolationsNote(const ChosenDrawing& chosen);

// The parts of the sheet the stages make: the main view (its outline and
// dimensions), view B, the two sections, and the sheet's own texts; with the
// stages the script was built with, each view's scale and the cutting
// places it marks.
std::vector<cad::SheetPart> SheetParts(const cad::StagedRun& run);
std::vector<cad::SheetPart> SheetParts(const cad::StagedRun& run, const DrawingScriptStages& stages);

// The engine's template as the check uses it (made once, copied for each drawing).
const cad::Drawing& CheckTemplate();

// The drawing the chosen script makes on CheckTemplate(): a fitted drawing's
// placement check has run it there already, so that run is taken (moved out,
// leaving the chosen drawing without it) instead of running the script again.
cad::Drawing TakeDrawingOnCheckTemplate(ChosenDrawing& chosen);

}  // namespace virdal
