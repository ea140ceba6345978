#pragma once
// The draw command's work, shared by the windows and virdal-cli.

#include "DrawingLayout.h"
#include "CadLink.h"
#include "Catalogue.h"
#include "NumberText.h"

#include <string>

namespace virdal {

// Full path of the CAD template: Shablon.dwt in the executable's folder.
std::string TemplatePath();

// Rereads drill `id`, refuses unsafe part texts and builds its script in the
// requested layout; nothing is sent anywhere.
ChosenDrawing PrepareDrawing(Catalogue& catalogue, int id, DrawingLayout layout,
                             char decimalSeparator = kPlainDecimalSeparator, bool checkClassic = false);

// Rereads drill `id`, refuses unsafe part texts, builds the script (in the
// layout `auto` chooses) and, when all of that succeeded, delivers it
// through `link`. Returns the script.
std::string DrawDrill(Catalogue& catalogue, int id, CadLink& link,
                      char decimalSeparator = kPlainDecimalSeparator);

// The same in the requested layout; returns how the drawing was chosen.
ChosenDrawing DrawDrill(Catalogue& catalogue, int id, CadLink& link, DrawingLayout layout,
                        char decimalSeparator = kPlainDecimalSeparator);

}  // namespace virdal
