#pragma once
// The four views of the fitted layout, each laid out in its own frame at a
// trial scale: where its dimensions, symbols and caption go, the box of all
// of it, and whether every item found a place where it fits.

#include "Placement.h"
#include "SheetMeasure.h"
#include "Stages.h"

namespace virdal::layout {

struct MainLayout {
  MainViewPlacement p;
  Box box;
  bool clean = true;
};
MainLayout LayOutMainView(const Sizes& s, double M, char sep, const SheetMeasure& m);

struct ViewBLayout {
  ViewBPlacement p;
  Box box;
  bool clean = true;
};
ViewBLayout LayOutViewB(const Sizes& s, double M, char sep, const SheetMeasure& m);

struct SectionAALayout {
  SectionAAPlacement p;
  Box box;
  bool clean = true;
};
SectionAALayout LayOutSectionAA(const Sizes& s, double M, char sep, const SheetMeasure& m);

struct SectionBBLayout {
  SectionBBPlacement p;
  Box box;
  bool clean = true;
};
SectionBBLayout LayOutSectionBB(const Sizes& s, double M, char sep, const SheetMeasure& m);

}  // namespace virdal::layout
