// The one grammar and the checks of a hole's typed sizes.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "HoleInput.h"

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
  EXPECT_EQ(CheckHoleNumber(2.5), std::nullopt);
  EXPECT_EQ(CheckHoleNumber(1e-300), std::nullopt);
  EXPECT_EQ(CheckHoleNumber(std::nullopt), HoleInputProblem::NotANumber);
  EXPECT_EQ(CheckHoleNumber(std::nan("")), HoleInputProblem::NotANumber);
  EXPECT_EQ(CheckHoleNumber(INFINITY), HoleInputProblem::NotANumber);
  EXPECT_EQ(CheckHoleNumber(-2), HoleInputProblem::Negative);
  EXPECT_EQ(CheckHoleNumber(-0.0), HoleInputProblem::Zero);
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
      {"10", "150,01", true}, {"2,5", "1000000", true}, {"1e15", "1e15", true},
  };
  for (const auto& c : cases) {
    const double d = ReadHoleSize(c.diameter, kDiameterField), h = ReadHoleSize(c.depth, kDepthField);
    EXPECT_EQ(HoleRangeWarning(d, h).has_value(), c.warned) << c.diameter << " × " << c.depth;
  }
  EXPECT_EQ(HoleRangeWarning(2.5, 1e6).value_or(""),
            "Отверстие Ø2,5 × 1000000 мм вне диапазона, для которого делаются чертежи "
            "(Ø0,1–50 мм, глубина 1–15 диаметров): чертёж может выйти неверным.");
}

}  // namespace
}  // namespace virdal
