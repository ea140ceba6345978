#pragma once
// Options shared by script, draw and check: the sheet layout and the decimal
// separator of the numbers inside dimension texts.

#include "app/DrawingLayout.h"
#include "cli/Command.h"

#include <string>

namespace virdal::cli {

// --layout classic|fitted|auto; auto when absent.
DrawingLayout LayoutOption(const Context& ctx);
// --separator ,|.; the program's own when absent.
char SeparatorOption(const Context& ctx);
// "раскладка classic" or "раскладка fitted (выбрана автоматически): главный вид 2:1, …".
std::string LayoutNote(const ChosenDrawing& chosen);

}  // namespace virdal::cli
