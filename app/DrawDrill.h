#pragma once
// The draw command's work, shared by the windows and virdal-cli.

#include "app/DrawingLayout.h"
#include "acad/CadLink.h"
#include "store/Catalogue.h"
#include "sizing/NumberText.h"

#include <string>

namespace virdal {

// Full path of the CAD template: Shablon.dwt in the executable's folder.
std::string TemplatePath();

// The message of a drawing that ran out of memory on the way.
inline constexpr const char* kDrawingOutOfMemory =
    "Не хватает памяти, чтобы построить чертёж сверла: закройте другие программы и повторите.";

// Rereads drill `id`, refuses unsafe part texts and builds its script in the
// requested layout, named by the drill's designation («idN» when it has
// none); nothing is sent anywhere.
ChosenDrawing PrepareDrawing(Catalogue& catalogue, int id, DrawingLayout layout,
                             char decimalSeparator = kPlainDecimalSeparator, bool checkClassic = false);

// Delivers a prepared drawing through `link`, named first (memory running
// out as above).
void DeliverDrawing(CadLink& link, const ChosenDrawing& chosen);

// Rereads drill `id`, refuses unsafe part texts, builds the script (in the
// default layout, fitted) and, when all of that succeeded, delivers it
// through `link`. Returns the script. Memory that runs out on the way is a
// std::runtime_error with kDrawingOutOfMemory.
std::string DrawDrill(Catalogue& catalogue, int id, CadLink& link,
                      char decimalSeparator = kPlainDecimalSeparator);

// The same in the requested layout; returns how the drawing was chosen.
ChosenDrawing DrawDrill(Catalogue& catalogue, int id, CadLink& link, DrawingLayout layout,
                        char decimalSeparator = kPlainDecimalSeparator);

}  // namespace virdal
