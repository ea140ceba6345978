// Technical requirements and the title block texts, at fixed sheet positions
// on the layer Text that section Б-Б left current.

#include "Stages.h"

namespace virdal {

void WriteTitleBlockTexts(Pen& w, const PartTexts& t, const TextsPlacement& p) {
  w.Text({650, 130}, 4.5, 0, p.requirement1);
  w.Text({650, 120}, 4.5, 0, p.requirement2);
  w.Text({650, 110}, 4.5, 0, "2. HRCз 58..62.");  // Latin HRC, Cyrillic з
  w.Text({650, 100}, 4.5, 0, "3. Не допускается замена материала на стальУ12А.");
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
}

}  // namespace virdal
