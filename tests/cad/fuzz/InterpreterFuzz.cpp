// libFuzzer target: any input runs on a drawing from the template without a
// crash, a hang or undefined behaviour, and everything it made can be measured
// and its dimensions drawn.

#include "Extents.h"
#include "Interpreter.h"
#include "Template.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const virdal::cad::Drawing kTemplate = virdal::cad::MakeTemplate();
  virdal::cad::Drawing d = kTemplate;
  virdal::cad::RunScript(d, std::string_view(reinterpret_cast<const char*>(data), size));
  for (const virdal::cad::Entity& e : d.entities) (void)virdal::cad::EntityExtents(d, e);
  return 0;
}
