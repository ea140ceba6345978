#include "sizing/RoundDecimals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

using namespace virdal;

TEST(RoundDecimals, TableOfCases) {
  struct Case {
    double x;
    double result;
  } cases[] = {
      {10, 10},
      {10.5, 10.5},
      {10.25, 10.25},
      {-1.2345, -1.2345},
      {0, 0},
      {100 / 1.9, 52.63},
      {1.2345, 1.23},
      {1.2351, 1.24},
      {1.234, 1.23},
      {30.375, 30.38},
      {2.665, 2.66},
      {1.2250001, 1.22},
      {0.005, 0},
      {0.0051, 0.01},
      {0.00012345, 0},
      {2.4961, 2.5},
      {19.9851, 19.99},
      {2.9961, 3},
      {0.995, 1},
      {99.996, 100},
      {2.675, 2.68},  // held just below 2.675, but its 15-digit text is 2,675
      {1.2251, 1.23},
  };
  for (const auto& c : cases) {
    const double r = RoundDecimals(2, c.x);
    EXPECT_EQ(r, c.result) << c.x;
    EXPECT_EQ(RoundDecimals(2, r), r) << "second pass changed " << c.x;
  }
}

TEST(RoundDecimals, UnchangedValuesComeBackBitForBit) {
  const double p = 3 * 5.2;  // 15.600000000000001, text 15,6
  EXPECT_EQ(std::bit_cast<std::uint64_t>(RoundDecimals(2, p)), std::bit_cast<std::uint64_t>(p));
  const double neg = -0.0;
  EXPECT_TRUE(std::signbit(RoundDecimals(2, neg)));
}

TEST(RoundDecimals, ValuesWrittenWithAnExponent) {
  // Below 0.0001 the digits are read in fixed notation: no exponent is lost
  // and no conversion fails.
  EXPECT_EQ(RoundDecimals(2, 0.00005), 0);
  EXPECT_EQ(RoundDecimals(2, 1.5e-300), 0);
  EXPECT_EQ(RoundDecimals(5, 0.0000456), 0.00005);
  // From 10^15 up every double is whole: unchanged.
  EXPECT_EQ(RoundDecimals(2, 1.2345e20), 1.2345e20);
  EXPECT_EQ(RoundDecimals(2, 1e15), 1e15);
}

TEST(RoundDecimals, OtherDigitCounts) {
  EXPECT_EQ(RoundDecimals(1, 2.45), 2.4);
  EXPECT_EQ(RoundDecimals(1, 9.96), 10);
  EXPECT_EQ(RoundDecimals(3, 1.23456), 1.235);
  EXPECT_THROW(RoundDecimals(0, 1.5), std::invalid_argument);
}
