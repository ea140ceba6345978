#include "sizing/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace virdal;

TEST(NumberText, WorkedExamples) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {600, "600"},
      {472.5, "472.5"},
      {1.0 / 3, "0.333333333333333"},
      {2000.0 / 3, "666.666666666667"},
      {-0.1, "-0.1"},
      {0.0001, "0.0001"},
      {0.00005, "5E-5"},
      {1e15, "1E15"},
      {0.0, "0"},
      {-0.0, "0"},
      {999999999999999.0, "999999999999999"},
      {9999999999999999.0, "1E16"},  // rounding to 15 digits carries into a new digit
      {-1.5e-7, "-1.5E-7"},
      {123456789012345678.0, "1.23456789012346E17"},
      {0.0051, "0.0051"},
      {100.0, "100"},
      {-600.0, "-600"},
      {1e14, "100000000000000"},
      {120000.0, "120000"},
      {52.63, "52.63"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.v), c.text) << c.v;
}

TEST(NumberText, SixteenthDigitFiveGoesAwayFromZero) {
  // 0.1 + 0.2 is 0.3000000000000000444…: the sixteenth digit is 0, so 0.3.
  EXPECT_EQ(NumberText(0.1 + 0.2), "0.3");
  // 1.000000000000005 is held as 1.0000000000000051…: sixteenth digit 5, up.
  EXPECT_EQ(NumberText(1.000000000000005), "1.00000000000001");
  // 0.1234567890123455 is held as 0.12345678901234549…: sixteenth digit 4.
  EXPECT_EQ(NumberText(0.1234567890123455), "0.123456789012345");
  // 1.0000000000000056 is held as 1.0000000000000055511…: sixteenth digit 5.
  EXPECT_EQ(NumberText(1.0000000000000056), "1.00000000000001");
  EXPECT_EQ(NumberText(-1.0000000000000056), "-1.00000000000001");
  // The exact value decides, not a 17-digit shortest form: 5.0000000000000045
  // is held as 5.00000000000000444…, so the sixteenth digit is 4.
  EXPECT_EQ(NumberText(5.0000000000000045), "5");
}

TEST(NumberText, PlainTextUsesTheSeparatorGiven) {
  EXPECT_EQ(PlainNumberText(2.56), "2,56");
  EXPECT_EQ(PlainNumberText(2.56, '.'), "2.56");
  EXPECT_EQ(PlainNumberText(15.600000000000001), "15,6");
  EXPECT_EQ(PlainNumberText(0.00005), "5E-5");
  EXPECT_EQ(PlainNumberText(1.25e-7), "1,25E-7");
  EXPECT_EQ(CommaToPoint(PlainNumberText(472.5)), NumberText(472.5));
}

TEST(NumberText, RefusesInfinityAndNaN) {
  EXPECT_THROW(NumberText(std::numeric_limits<double>::infinity()), std::domain_error);
  EXPECT_THROW(NumberText(std::nan("")), std::domain_error);
}

TEST(NumberText, ValueOfText) {
  EXPECT_EQ(ValueOfText("2,675"), 2.675);
  EXPECT_EQ(ValueOfText("-0,5"), -0.5);
  EXPECT_EQ(ValueOfText("1,5E3"), 1500.0);
  EXPECT_EQ(ValueOfText("7"), 7.0);
  EXPECT_EQ(ValueOfText("2.5", '.'), 2.5);
  for (const char* bad : {"", ",", "2.5", "1,2,3", "abc", "1E", "1e+", "--1", " 1"})
    EXPECT_THROW(ValueOfText(bad), std::invalid_argument) << bad;
  EXPECT_THROW(ValueOfText("1E400"), std::invalid_argument);
}
