#include "HoleInput.h"

#include "NumberText.h"

#include <charconv>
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

std::optional<HoleInputProblem> CheckHoleNumber(const std::optional<double>& value) {
  if (!value || !std::isfinite(*value)) return HoleInputProblem::NotANumber;
  if (*value < 0) return HoleInputProblem::Negative;
  if (*value == 0) return HoleInputProblem::Zero;
  return std::nullopt;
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
  if (const auto problem = CheckHoleNumber(value))
    throw HoleInputError(*problem, field, std::string(text));
  return *value;
}

}  // namespace virdal
