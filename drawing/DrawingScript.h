#pragma once
// The command-line script of one drill's working drawing: one UTF-8 string,
// character 13 ending every answer, no line feed.

#include "Sizes.h"

#include <string>

namespace virdal {

// The five texts of a drill's parts row that go into the title block (UTF-8).
struct PartTexts {
  std::string обозначение_детали;
  std::string наименование_детали;
  std::string наименование_и_марка_материала;
  std::string код_материала;
  std::string масса_детали;
};

// Refuses a part text holding a control character (a carriage return or a
// line feed would end the CAD program's answer early and type the rest as
// commands): throws std::invalid_argument naming the field.
void CheckPartTexts(const PartTexts& texts);

// The whole script: six stages, in order. `decimalSeparator` is the separator
// of the plain number texts inside dimension texts; coordinates always use ".".
std::string BuildDrawingScript(const Sizes& sizes, const PartTexts& texts,
                               char decimalSeparator = ',');

}  // namespace virdal
