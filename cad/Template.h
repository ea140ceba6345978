#pragma once
// The drawing template Shablon.dxf: its content is made here, in code, so that
// it can be changed and written again (the generator MakeShablon writes it
// into assets/); the engine opens the file the way the CAD program opens its
// template.

#include "Model.h"

#include <string>

namespace virdal::cad {

inline constexpr const char* kTemplateFileName = "Shablon.dxf";

// The template's content: six layers and "0", the CENTER line type, the text
// style "GOST" (current, height not fixed), the dimension style "Den_stil",
// the blocks sh0_4, sh0_8, b, a1, a2, b1, b2, and the A1 sheet with its frame,
// main title block and designation box.
Drawing MakeTemplate();

// Opens the template file; throws DxfError naming the file when it is missing
// or unreadable. A layer, style or block it lacks is the script's business:
// the interpreter reports it where the script asks for it.
Drawing OpenTemplate(const std::string& path);

}  // namespace virdal::cad
