#pragma once
// The hole's diameter and depth as a designer types them: one grammar and one
// set of checks for the design window and virdal-cli.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace virdal {

// Which rule a typed size breaks.
enum class HoleInputProblem {
  NotANumber,  // not a number of the grammar, or out of the range of a double
  Negative,
  Zero,
  // So small that a size of the drill (р2 … р8) would round to 0: below
  // Ø0,0017 mm (р5 = 3 × Ø) or 0,0575 mm deep (р6 = 6 × depth / 65).
  TooSmall,
  // So large that a size's text would leave fixed notation (10^15 and more):
  // see kLargestHoleDiameter and kLargestHoleDepth.
  TooLarge,
};

// The largest usable diameter and depth (mm): the next double past either
// makes a size of 10^15 or more (р5 = 3 × Ø, р4 = 6 × depth).
inline constexpr double kLargestHoleDiameter = 333333333333333.125;
inline constexpr double kLargestHoleDepth = 166666666666666.5625;

// Which of the two sizes of the hole a value is.
enum class HoleDimension { Diameter, Depth };

// The design window's message for each problem (also printed by the CLI).
const char* HoleInputMessage(HoleInputProblem problem);

// A size that may not be calculated with. `field` is the size's name for
// messages ("диаметр отверстия", "глубина отверстия").
class HoleInputError : public std::runtime_error {
 public:
  HoleInputError(HoleInputProblem problem, std::string field, std::string text);
  HoleInputProblem problem() const { return problem_; }
  const std::string& field() const { return field_; }
  const std::string& text() const { return text_; }

 private:
  HoleInputProblem problem_;
  std::string field_;
  std::string text_;
};

// Whether `point` may stand for the decimal comma: the windows take "," only
// (the regional separator); the command line takes both.
enum class DecimalPoint { Refused, Accepted };

// The value of `text` (UTF-8): optional blanks, an optional sign "+" or "-",
// decimal digits with at most one decimal separator "," among them, an
// optional exponent ("E" or "e", an optional sign, digits), optional blanks.
// Nothing when the text is not such a number or its value is not finite.
std::optional<double> ParseHoleNumber(std::string_view text,
                                      DecimalPoint point = DecimalPoint::Refused);

// The problem of a parsed value as the hole's `dimension` (nothing when it is
// a usable size). A usable size gives the drill sizes р2 … р8 above 0 after
// their rounding and every size's text in fixed notation: the limits are
// worked out by CalculateSizes itself, so they hold to the last bit.
std::optional<HoleInputProblem> CheckHoleNumber(const std::optional<double>& value,
                                                HoleDimension dimension);

// The usable size in `text`, or HoleInputError naming `field` (kDiameterField
// or kDepthField, which also says which size of the hole it is).
double ReadHoleSize(std::string_view text, const std::string& field,
                    DecimalPoint point = DecimalPoint::Refused);

// The warning for a hole outside the range the drawings are made for: Ø0,1 to
// Ø50 mm, depth 1 to 15 diameters, limits included. Such a drill is still
// designed (the windows ask first, the CLI prints the warning); nothing for a
// hole inside the range.
std::optional<std::string> HoleRangeWarning(double diameter, double depth);

// Field names of the two inputs.
inline constexpr const char* kDiameterField = "диаметр отверстия";
inline constexpr const char* kDepthField = "глубина отверстия";

}  // namespace virdal
