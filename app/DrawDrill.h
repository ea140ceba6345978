#pragma once
// The draw command's work, shared by the windows and virdal-cli.

#include "CadLink.h"
#include "Catalogue.h"
#include "NumberText.h"

#include <string>

namespace virdal {

// Full path of the CAD template: Shablon.dwt in the executable's folder.
std::string TemplatePath();

// The message of a drawing that ran out of memory on the way.
inline constexpr const char* kDrawingOutOfMemory =
    "Не хватает памяти, чтобы построить чертёж сверла: закройте другие программы и повторите.";

// Rereads drill `id`, refuses unsafe part texts, builds the script and, when
// all of that succeeded, delivers it through `link`. Returns the script. Memory
// that runs out on the way is a std::runtime_error with kDrawingOutOfMemory.
std::string DrawDrill(Catalogue& catalogue, int id, CadLink& link,
                      char decimalSeparator = kPlainDecimalSeparator);

}  // namespace virdal
