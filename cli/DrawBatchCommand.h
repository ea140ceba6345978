#pragma once
// draw --all | --ids: the drawings of many drills in one run, into a folder
// (one file per drill) or into one PDF album.

#include "cli/Command.h"

namespace virdal::cli {

#define DRAW_MANY_USAGE                                                                    \
  "draw --all|--ids 1-50,77 -o ПАПКА/ --format dxf|pdf|svg|png [--dpi 150] [--layout L]\n" \
  "                                     чертежи сверл в папку, файл на сверло, на всех ядрах\n" \
  "  draw --all|--ids 1-50,77 -o АЛЬБОМ.pdf [--layout L]\n"                               \
  "                                     один PDF: по листу A1 на сверло"
#define DRAW_MANY_OPTIONS "--all", "--ids=", "--format="

// Whether the draw command line asks for many drills.
bool DrawsMany(const Context& ctx);
int DrawMany(Context& ctx);

}  // namespace virdal::cli
