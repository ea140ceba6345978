#pragma once
// A drill's rows in the catalogue as plain values, for the parts of the
// program that know nothing of the catalogue's database: the drawing takes
// them, the catalogue (store/) gives them.

#include <string>

#include "sizing/Sizes.h"

namespace virdal {

// The five texts of a drill's parts row (table Детали) that go into the
// title block of its drawing (UTF-8).
struct PartTexts {
  std::string обозначение_детали;             // designation, e.g. 000.000-01
  std::string наименование_детали;            // part name, "Сверло"
  std::string наименование_и_марка_материала; // material name and grade, "Сталь 9ХС"
  std::string код_материала;                  // material code, "1050-74"
  std::string масса_детали;                   // mass, kept as a text, "0,120"
};

// A stored drill as its drawing needs it: its sizes row and its parts texts.
struct DrillForDrawing {
  Sizes sizes;
  PartTexts texts;
};

}  // namespace virdal
