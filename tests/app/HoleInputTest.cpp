// The one grammar and the checks of a hole's typed sizes.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "HoleInput.h"
#include "NumberText.h"
#include "SizeCalculation.h"

#include <vector>

namespace virdal {
namespace {

struct Case {
  const char* text;
  std::optional<double> windows;  // value with "," only
  std::optional<double> cli;      // value with "." as well
};

TEST(HoleInput, Grammar) {
  const Case cases[] = {
      {"2,5", 2.5, 2.5},
      {"  +2,5\t", 2.5, 2.5},
      {"-0,0", -0.0, -0.0},
      {",5", 0.5, 0.5},
      {"5,", 5.0, 5.0},
      {"1,5E1", 15.0, 15.0},
      {"25e-1", 2.5, 2.5},
      {"2.5", std::nullopt, 2.5},
      {"1.5e+1", std::nullopt, 15.0},
      {"1,2.3", std::nullopt, std::nullopt},
      {"1,2,3", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {",", std::nullopt, std::nullopt},
      {"1e", std::nullopt, std::nullopt},
      {"1e+", std::nullopt, std::nullopt},
      {"2,5мм", std::nullopt, std::nullopt},
      {"2 5", std::nullopt, std::nullopt},
      {"++2", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"1e400", std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseHoleNumber(c.text), c.windows) << c.text;
    EXPECT_EQ(ParseHoleNumber(c.text, DecimalPoint::Accepted), c.cli) << c.text;
  }
}

TEST(HoleInput, ChecksAndMessages) {
  for (const HoleDimension d : {HoleDimension::Diameter, HoleDimension::Depth}) {
    EXPECT_EQ(CheckHoleNumber(2.5, d), std::nullopt);
    EXPECT_EQ(CheckHoleNumber(std::nullopt, d), HoleInputProblem::NotANumber);
    EXPECT_EQ(CheckHoleNumber(std::nan(""), d), HoleInputProblem::NotANumber);
    EXPECT_EQ(CheckHoleNumber(INFINITY, d), HoleInputProblem::NotANumber);
    EXPECT_EQ(CheckHoleNumber(-2, d), HoleInputProblem::Negative);
    EXPECT_EQ(CheckHoleNumber(-0.0, d), HoleInputProblem::Zero);
  }
  try {
    ReadHoleSize("-2", kDiameterField);
    FAIL() << "a negative size was read";
  } catch (const HoleInputError& e) {
    EXPECT_EQ(e.problem(), HoleInputProblem::Negative);
    EXPECT_STREQ(e.what(), "диаметр отверстия «-2»: Параметр не может быть нулевым!");
  }
  EXPECT_EQ(ReadHoleSize(" 14 ", kDepthField), 14.0);
}

// The range the drawings are made for, limits included, as the typed texts
// give them (1,5 / 0,1 is not 15 exactly in binary).
TEST(HoleInput, RangeOfTheDrawings) {
  const struct {
    const char* diameter;
    const char* depth;
    bool warned;
  } cases[] = {
      {"2,5", "14", false},  {"0,1", "0,1", false}, {"0,1", "1,5", false}, {"50", "50", false},
      {"50", "750", false},  {"0,09", "1", true},   {"50,01", "100", true}, {"10", "9,99", true},
      {"10", "150,01", true}, {"2,5", "1000000", true}, {"1e12", "1e12", true},
  };
  for (const auto& c : cases) {
    const double d = ReadHoleSize(c.diameter, kDiameterField), h = ReadHoleSize(c.depth, kDepthField);
    EXPECT_EQ(HoleRangeWarning(d, h).has_value(), c.warned) << c.diameter << " × " << c.depth;
  }
  EXPECT_EQ(HoleRangeWarning(2.5, 1e6).value_or(""),
            "Отверстие Ø2,5 × 1000000 мм вне диапазона, для которого делаются чертежи "
            "(Ø0,1–50 мм, глубина 1–15 диаметров): чертёж может выйти неверным.");
}

// The limits worked out from CalculateSizes and RoundDecimals: a diameter
// from 0,0017 mm (р5 = 3 × Ø rounds to 0,01, not 0) and a depth from 0,0575
// mm (р2 = 0,115 rounds to 0,12, so р4 = 0,36 and р6 = 0,36 / 65 rounds to
// 0,01); at the top, the largest size (р5 of the diameter, р4 of the depth)
// below 10^15, whose text is still in fixed notation. Each limit is tested
// at its last value and at the next double past it, and the refusal agrees
// with the sizes themselves around every limit.
TEST(HoleInput, SmallestAndLargestHoles) {
  const auto zeroOrExponent = [](double d, double h, bool diameter) {
    const Sizes s = CalculateSizes(d, h);
    const std::vector<int> sizes = diameter ? std::vector<int>{1, 5} : std::vector<int>{2, 3, 4, 6, 7, 8};
    for (const int n : sizes)
      if (s.at(n) <= 0 || PlainNumberText(s.at(n)).find('E') != std::string::npos) return true;
    return false;
  };
  const struct {
    HoleDimension dimension;
    double last;  // the last usable value
    bool upward;  // the values past it are larger
  } limits[] = {
      // A few units in the last place below 0,0017 and 0,0575: 3 × Ø and 2 ×
      // depth are rounded from their 15-digit texts, 0,0051 and 0,115.
      {HoleDimension::Diameter, 0.0016999999999999984, false},
      {HoleDimension::Depth, 0.057499999999999753, false},
      {HoleDimension::Diameter, kLargestHoleDiameter, true},
      {HoleDimension::Depth, kLargestHoleDepth, true},
  };
  for (const auto& l : limits) {
    const bool diameter = l.dimension == HoleDimension::Diameter;
    SCOPED_TRACE((diameter ? "диаметр " : "глубина ") + PlainNumberText(l.last));
    const double past = std::nextafter(l.last, l.upward ? INFINITY : 0.0);
    EXPECT_EQ(CheckHoleNumber(l.last, l.dimension), std::nullopt);
    EXPECT_EQ(CheckHoleNumber(past, l.dimension),
              l.upward ? HoleInputProblem::TooLarge : HoleInputProblem::TooSmall);
    double v = l.last;
    for (int i = 0; i < 50; ++i, v = std::nextafter(v, l.upward ? INFINITY : 0.0)) {
      const double d = diameter ? v : 1, h = diameter ? 1 : v;
      EXPECT_EQ(CheckHoleNumber(v, l.dimension).has_value(), zeroOrExponent(d, h, diameter)) << i;
    }
  }
  // The repros: none of them is calculated with any more.
  EXPECT_EQ(CheckHoleNumber(1e300, HoleDimension::Diameter), HoleInputProblem::TooLarge);
  EXPECT_EQ(CheckHoleNumber(1e300, HoleDimension::Depth), HoleInputProblem::TooLarge);
  EXPECT_EQ(CheckHoleNumber(1.7e308, HoleDimension::Depth), HoleInputProblem::TooLarge);
  EXPECT_EQ(CheckHoleNumber(1e-320, HoleDimension::Diameter), HoleInputProblem::TooSmall);
  EXPECT_EQ(CheckHoleNumber(0.0001, HoleDimension::Depth), HoleInputProblem::TooSmall);
  // The limits as typed, through the same reading the CLI and the batch use.
  EXPECT_EQ(ReadHoleSize("0,0017", kDiameterField), 0.0017);
  EXPECT_THROW(ReadHoleSize("0,0016999", kDiameterField), HoleInputError);
  EXPECT_EQ(ReadHoleSize("0.0575", kDepthField, DecimalPoint::Accepted), 0.0575);
  try {
    ReadHoleSize("0,0574", kDepthField);
    FAIL() << "a depth below the limit was read";
  } catch (const HoleInputError& e) {
    EXPECT_EQ(e.problem(), HoleInputProblem::TooSmall);
    EXPECT_EQ(std::string(e.what()), std::string("глубина отверстия «0,0574»: ") +
                                         HoleInputMessage(HoleInputProblem::TooSmall));
  }
  EXPECT_THROW(ReadHoleSize("1e15", kDiameterField), HoleInputError);
}

}  // namespace
}  // namespace virdal
