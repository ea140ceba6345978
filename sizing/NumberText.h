#pragma once
// Texts of reals as the program writes them everywhere: 15 significant digits
// (a 5 in the sixteenth digit goes away from zero), trailing zeros dropped,
// fixed notation for |v| from 0.0001 to below 10^15, else mantissa "E" exponent.

#include <string>

namespace virdal {

// The decimal separator of plain number texts: the program is Russian.
inline constexpr char kPlainDecimalSeparator = ',';

// Text of v with "." as decimal separator: every coordinate of a drawing.
std::string NumberText(double v);

// The same text with `separator` in place of "." (sizes on labels, in the grid,
// inside dimension texts, and the text RoundDecimals works on).
std::string PlainNumberText(double v, char separator = kPlainDecimalSeparator);

// Appends PlainNumberText(v, separator) to `out` without a temporary string.
void AppendPlainNumberText(std::string& out, double v, char separator = kPlainDecimalSeparator);

// The text with every "," replaced by ".".
std::string CommaToPoint(std::string text);

// Value of a decimal text written with `separator`: the nearest double.
// Throws std::invalid_argument when the text is not such a number.
double ValueOfText(const std::string& text, char separator = kPlainDecimalSeparator);

}  // namespace virdal
