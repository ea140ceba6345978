#pragma once
// The reference drill of the tests: a hole of 2,5 mm by 14 mm, drawn by the
// engine from its template, as "Вычертить в AutoCad" draws it.

#include "drawing/DrawingScript.h"
#include "cad/Interpreter.h"
#include "sizing/SizeCalculation.h"
#include "cad/Template.h"

#include <memory>

namespace virdal::fixtures {

inline PartTexts ReferenceTexts() {
  return {"000.000-01", "Сверло", "Сталь 9ХС", "1050-74", "0,120"};
}

inline std::shared_ptr<cad::Drawing> DrillDrawing(double diameter = 2.5, double depth = 14) {
  auto d = std::make_shared<cad::Drawing>(cad::MakeTemplate());
  cad::RunScript(*d, BuildDrawingScript(CalculateSizes(diameter, depth), ReferenceTexts()));
  return d;
}

}  // namespace virdal::fixtures
