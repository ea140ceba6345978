// Technical requirements and the title block texts, at fixed sheet positions
// on the layer Text that section Б-Б left current; on the program's own
// sheet, the roughness of the remaining surfaces in the upper right corner.

#include "drawing/Stages.h"

namespace virdal {

void WriteTitleBlockTexts(Pen& w, const PartTexts& t, const TextsPlacement& p) {
  const std::string* lines[] = {&p.requirement1, &p.requirement2, &p.requirement3, &p.requirement4};
  for (std::size_t i = 0; i < 4; ++i)
    w.Text({sheet::kRequirementX, sheet::kRequirementY[i]}, sheet::kRequirementHeight, 0, *lines[i]);
  w.Text({740, 50}, 6, 0, t.обозначение_детали);
  w.Text({87, 585}, 6, 180, t.обозначение_детали);
  w.Text({740, 30}, 5, 0, t.наименование_детали);
  w.Text({730, 10}, 5, 0, t.наименование_и_марка_материала);
  w.Text({658, 65}, 4.5, 0, t.код_материала);
  w.Text({803, 30}, 4.5, 0, t.масса_детали);
  if (p.rewriteScale) {
    // The template's own scale goes first: a window selection inside the
    // scale cell takes exactly the text standing there.
    w.EraseWindow(p.eraseFrom, p.eraseTo);
    w.Text(p.scaleAt, p.scaleHeight, 0, p.scaleText);
  }
  if (p.remainingRoughness)
    w.Insert(sheet::kBlockRoughnessRest, {sheet::kRoughnessRestX, sheet::kRoughnessRestY}, "0");
}

}  // namespace virdal
