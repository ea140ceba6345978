#include "DrawDrill.h"

#include "DrawingScript.h"
#include "NumberText.h"

#include <new>
#include <stdexcept>

namespace virdal {

std::string TemplatePath() { return ExecutableFolder() + "Shablon.dwt"; }

std::string DrawDrill(Catalogue& catalogue, int id, CadLink& link, char decimalSeparator) {
  const DrillForDrawing drill = catalogue.loadDrillForDrawing(id);
  CheckPartTexts(drill.texts);
  const std::string script = BuildDrawingScript(drill.sizes, drill.texts, decimalSeparator);
  try {
    DeliverScript(link, TemplatePath(), script);
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(kDrawingOutOfMemory);
  }
  return script;
}

}  // namespace virdal
