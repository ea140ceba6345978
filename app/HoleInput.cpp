#include "HoleInput.h"

#include "NumberText.h"
#include "SizeCalculation.h"

#include <charconv>
#include <iterator>
#include <cmath>
#include <string>

namespace virdal {

const char* HoleInputMessage(HoleInputProblem problem) {
  switch (problem) {
    case HoleInputProblem::NotANumber:
      return "Ошибка ввода данных!";
    case HoleInputProblem::Negative:
      // The window's own wording for a size below zero.
      return "Параметр не может быть нулевым!";
    case HoleInputProblem::Zero:
      return "Нуль недопустим!";
    case HoleInputProblem::TooSmall:
      return "Слишком малый размер: размеры сверла округлились бы до нуля (диаметр — не меньше "
             "0,0017 мм, глубина — не меньше 0,0575 мм)!";
    case HoleInputProblem::TooLarge:
      return "Слишком большой размер: размеры сверла не записать обычным числом (диаметр — до "
             "333 333 333 333 333 мм, глубина — до 166 666 666 666 666 мм)!";
  }
  return "Ошибка ввода данных!";
}

HoleInputError::HoleInputError(HoleInputProblem problem, std::string field, std::string text)
    : std::runtime_error(field + " «" + text + "»: " + HoleInputMessage(problem)),
      problem_(problem),
      field_(std::move(field)),
      text_(std::move(text)) {}

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> ParseHoleNumber(std::string_view text, DecimalPoint point) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && Blank(text[i])) ++i;
  size_t end = n;
  while (end > i && Blank(text[end - 1])) --end;
  std::string number;
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  size_t digits = 0;
  bool separator = false;
  for (; i < end; ++i) {
    const char c = text[i];
    if (Digit(c)) {
      number += c;
      ++digits;
    } else if ((c == ',' || (c == '.' && point == DecimalPoint::Accepted)) && !separator) {
      separator = true;
      number += '.';
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    number += 'e';
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) number += text[i++];
    size_t expDigits = 0;
    for (; i < end && Digit(text[i]); ++i, ++expDigits) number += text[i];
    if (expDigits == 0) return std::nullopt;
  }
  if (i != end) return std::nullopt;
  double value = 0;
  const auto [stop, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || stop != number.data() + number.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

namespace {

// The drill's sizes that `value` makes as the hole's `dimension`: the
// diameter gives р1 and р5, the depth р2 … р4, р6 … р8, р13 and р14. The
// first `positive` of them must stay above 0 after rounding (р13 and р14 may
// round to 0: the drawing has no length of theirs to lose).
std::optional<HoleInputProblem> SizesProblem(double value, HoleDimension dimension) {
  static constexpr int kDiameterSizes[] = {1, 5};
  static constexpr int kDepthSizes[] = {2, 3, 4, 6, 7, 8, 13, 14};
  const bool diameter = dimension == HoleDimension::Diameter;
  Sizes s;
  try {
    s = diameter ? CalculateSizes(value, 1) : CalculateSizes(1, value);
  } catch (const std::domain_error&) {
    return HoleInputProblem::TooLarge;  // a size past the range of a double
  }
  const int* begin = diameter ? std::begin(kDiameterSizes) : std::begin(kDepthSizes);
  const int* end = diameter ? std::end(kDiameterSizes) : std::end(kDepthSizes);
  const size_t positive = diameter ? 2 : 6;
  for (const int* n = begin; n != end; ++n) {
    const double size = s.at(*n);
    if (size <= 0 && size_t(n - begin) < positive) return HoleInputProblem::TooSmall;
    if (size >= 1 && PlainNumberText(size).find('E') != std::string::npos)
      return HoleInputProblem::TooLarge;
  }
  return std::nullopt;
}

}  // namespace

std::optional<HoleInputProblem> CheckHoleNumber(const std::optional<double>& value,
                                                HoleDimension dimension) {
  if (!value || !std::isfinite(*value)) return HoleInputProblem::NotANumber;
  if (*value < 0) return HoleInputProblem::Negative;
  if (*value == 0) return HoleInputProblem::Zero;
  return SizesProblem(*value, dimension);
}

std::optional<std::string> HoleRangeWarning(double diameter, double depth) {
  // Products, not the ratio: 1,5 mm deep at Ø0,1 is 15 diameters exactly.
  const bool inside = diameter >= 0.1 && diameter <= 50 && depth >= diameter && depth <= 15 * diameter;
  if (inside) return std::nullopt;
  return "Отверстие Ø" + PlainNumberText(diameter) + " × " + PlainNumberText(depth) +
         " мм вне диапазона, для которого делаются чертежи (Ø0,1–50 мм, глубина 1–15 диаметров): "
         "чертёж может выйти неверным.";
}

double ReadHoleSize(std::string_view text, const std::string& field, DecimalPoint point) {
  const std::optional<double> value = ParseHoleNumber(text, point);
  const HoleDimension dimension = field == kDepthField ? HoleDimension::Depth : HoleDimension::Diameter;
  if (const auto problem = CheckHoleNumber(value, dimension))
    throw HoleInputError(*problem, field, std::string(text));
  return *value;
}

}  // namespace virdal
