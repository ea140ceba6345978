#include "sizing/SizeCalculation.h"

#include "sizing/NumberText.h"
#include "sizing/RoundDecimals.h"

#include <cmath>
#include <stdexcept>

namespace virdal {

namespace {
// Products and quotients in extended precision (80-bit long double, whose
// 1.9L and 2.4L are the 64-bit-mantissa values nearest to 1,9 and 2,4),
// stored as double, then brought to two decimals: the values the catalogue's
// drills have always had, digit for digit.
double R2(long double v) { return RoundDecimals(2, static_cast<double>(v)); }
using L = long double;
}  // namespace

// The design rules of this drill type, fixed as the catalogue's own: every
// size is a proportion of the hole (2 and 3), of the working length (1,9)
// or of the overall length (65, 2,4), each later one from the rounded earlier
// ones; р9 … р12 are the type's fixed angles.
Sizes CalculateSizes(double holeDiameter, double holeDepth) {
  Sizes s;
  s.р1 = holeDiameter;
  s.р2 = R2(2.0L * L(holeDepth));
  s.р3 = R2(L(s.р2) / 1.9L);
  s.р4 = R2(3.0L * L(s.р2));
  s.р5 = R2(3.0L * L(s.р1));
  s.р6 = R2(L(s.р4) / 65.0L);
  s.р7 = R2(s.р6);
  s.р8 = R2(s.р6);
  s.р9 = R2(4);
  s.р10 = R2(90);
  s.р11 = R2(20);
  s.р12 = R2(60);
  s.р13 = R2(L(s.р6) / 2.4L);
  s.р14 = R2(s.р13);
  for (int n = 1; n <= 14; ++n) {
    if (!std::isfinite(s.at(n)))
      throw std::domain_error(std::string("Размер ") + kSizeNames[n - 1] +
                              " не вычисляется для этих диаметра и глубины отверстия: "
                              "проверьте введённые значения");
  }
  return s;
}

std::string DesignationFor(long long rowCount) { return "000.000-0" + std::to_string(rowCount); }

NewPartsRow MakeNewPartsRow(long long rowCount, int sizesId) {
  NewPartsRow r;
  r.код_детали = 1;
  r.наименование_детали = "Сверло";
  r.обозначение_детали = DesignationFor(rowCount);
  r.масса_детали = "0,120";
  r.код_материала = "1050-74";
  r.наименование_и_марка_материала = "Сталь 9ХС";
  r.№_чертежа = static_cast<int>(rowCount);
  r.id = sizesId;
  return r;
}

}  // namespace virdal
