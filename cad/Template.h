#pragma once
// The drawing template Shablon.dxf: its content is made here, in code, so that
// it can be changed and written again (the generator MakeShablon writes it
// into assets/); the engine opens the file the way the CAD program opens its
// template.

#include "cad/Model.h"

#include <string>

namespace virdal::cad {

inline constexpr const char* kTemplateFileName = "Shablon.dxf";

// The text style of every text and dimension of the drawing. Its font file is
// the drafting font (TextMetrics.h), slanted by kDraftingSlant; its name is
// that of LibreCAD's GOST type B lettering, because LibreCAD sets a text in
// the stroke font named like its style, whatever font file the style names,
// and this one has every letter and sign of the sheet.
inline constexpr const char* kDraftingStyle = "lc_opengost-br";
// Width factor of the drafting style: the lettering a little narrower than
// the font's own, nearer the proportions of GOST 2.304 type B, so that the
// title block's texts keep inside their cells when slanted.
inline constexpr double kDraftingWidthFactor = 0.9;

// The template's content: six layers and "0", the CENTER line type, the text
// styles "Standard" and kDraftingStyle (current, height not fixed), both in the
// drafting font, the dimension style "Den_stil",
// the blocks sh0_4, sh0_8, b, a1, a2, b1, b2, and the A1 sheet with its frame,
// main title block and designation box.
Drawing MakeTemplate();

// Opens the template file; throws DxfError naming the file when it is missing
// or unreadable. A layer, style or block it lacks is the script's business:
// the interpreter reports it where the script asks for it.
Drawing OpenTemplate(const std::string& path);

}  // namespace virdal::cad
