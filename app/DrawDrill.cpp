#include "DrawDrill.h"

#include "DrawingScript.h"
#include "NumberText.h"

#include <new>
#include <stdexcept>

namespace virdal {

std::string TemplatePath() { return ExecutableFolder() + "Shablon.dwt"; }

ChosenDrawing PrepareDrawing(Catalogue& catalogue, int id, DrawingLayout layout, char decimalSeparator,
                             bool checkClassic) {
  const DrillForDrawing drill = catalogue.loadDrillForDrawing(id);
  CheckPartTexts(drill.texts);
  try {
    return BuildChosenDrawing(drill.sizes, drill.texts, decimalSeparator, layout, checkClassic);
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(kDrawingOutOfMemory);
  }
}

void DeliverDrawing(CadLink& link, const ChosenDrawing& chosen) {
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
  return DrawDrill(catalogue, id, link, DrawingLayout::Auto, decimalSeparator).script;
}

}  // namespace virdal
