#pragma once
// The six stages of the drawing script, one source each, in the order the
// builder appends them. Each stage places its points from its view's origin
// and scale (SheetLayout.h) and the drill's sizes; the other numbers in them
// (fractions of a size, offsets of a few sheet units for texts, leaders and
// break lines) are the proportions of this drawing as it has always been
// drawn, kept digit for digit so that every drill's drawing stays the same.

#include "DrawingScript.h"
#include "ScriptWriter.h"

namespace virdal {

// Main view at 5:1: the outline, its mirror and the axis; handles a01 … a03.
void WriteMainViewOutline(ScriptWriter& w, const Sizes& s);
// Main view: six linear dimensions, radius and angle, six block symbols.
void WriteMainViewDimensions(ScriptWriter& w, const Sizes& s);
// View B at 10:1 with its break line, dimensions, caption and blocks.
void WriteViewB(ScriptWriter& w, const Sizes& s);
// Section A-A at 20:1.
void WriteSectionAA(ScriptWriter& w, const Sizes& s);
// Section Б-Б at 20:1.
void WriteSectionBB(ScriptWriter& w, const Sizes& s);
// Technical requirements and the title block texts.
void WriteTitleBlockTexts(ScriptWriter& w, const PartTexts& t);

}  // namespace virdal
