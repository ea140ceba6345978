#include "DrawDrill.h"

#include "DrawingScript.h"
#include "NumberText.h"

namespace virdal {

std::string TemplatePath() { return ExecutableFolder() + "Shablon.dwt"; }

ChosenDrawing PrepareDrawing(Catalogue& catalogue, int id, DrawingLayout layout, char decimalSeparator,
                             bool checkClassic) {
  const DrillForDrawing drill = catalogue.loadDrillForDrawing(id);
  CheckPartTexts(drill.texts);
  return BuildChosenDrawing(drill.sizes, drill.texts, decimalSeparator, layout, checkClassic);
}

ChosenDrawing DrawDrill(Catalogue& catalogue, int id, CadLink& link, DrawingLayout layout,
                        char decimalSeparator) {
  ChosenDrawing chosen = PrepareDrawing(catalogue, id, layout, decimalSeparator);
  DeliverScript(link, TemplatePath(), chosen.script);
  return chosen;
}

std::string DrawDrill(Catalogue& catalogue, int id, CadLink& link, char decimalSeparator) {
  return DrawDrill(catalogue, id, link, DrawingLayout::Auto, decimalSeparator).script;
}

}  // namespace virdal
