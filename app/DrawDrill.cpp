#include "app/DrawDrill.h"

#include "drawing/DrawingScript.h"
#include "sizing/NumberText.h"

#include <new>
#include <stdexcept>

namespace virdal {

std::string TemplatePath() { return ExecutableFolder() + "Shablon.dwt"; }

ChosenDrawing PrepareDrawing(Catalogue& catalogue, int id, DrawingLayout layout, char decimalSeparator,
                             bool checkClassic) {
  const DrillForDrawing drill = catalogue.loadDrillForDrawing(id);
  CheckPartTexts(drill.texts);
  try {
    ChosenDrawing chosen = BuildChosenDrawing(drill.sizes, drill.texts, decimalSeparator, layout, checkClassic);
    const std::string& designation = drill.texts.обозначение_детали;
    chosen.name = designation.empty() ? "id" + std::to_string(id) : designation;
    chosen.drill = drill;
    return chosen;
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(kDrawingOutOfMemory);
  }
}

void DeliverDrawing(CadLink& link, const ChosenDrawing& chosen) {
  if (!chosen.name.empty()) link.NameDrawing(chosen.name);
  try {
    DeliverScript(link, TemplatePath(), chosen.script);
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(kDrawingOutOfMemory);
  }
}

ChosenDrawing DrawDrill(Catalogue& catalogue, int id, CadLink& link, DrawingLayout layout,
                        char decimalSeparator) {
  ChosenDrawing chosen = PrepareDrawing(catalogue, id, layout, decimalSeparator);
  DeliverDrawing(link, chosen);
  return chosen;
}

std::string DrawDrill(Catalogue& catalogue, int id, CadLink& link, char decimalSeparator) {
  return DrawDrill(catalogue, id, link, kDefaultDrawingLayout, decimalSeparator).script;
}

}  // namespace virdal
