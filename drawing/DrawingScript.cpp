#include "DrawingScript.h"

#include <stdexcept>

namespace virdal {

void CheckPartTexts(const PartTexts&) {}

std::string BuildDrawingScript(const Sizes&, const PartTexts&, char) {
  throw std::logic_error("not built yet");
}

}  // namespace virdal
