#include "sizing/SizeCalculation.h"

#include "sizing/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace virdal;

TEST(SizeCalculation, WorkedExamples) {
  struct Case {
    double d, h;
    Sizes expected;
  } cases[] = {
      {2.5, 14, {2.5, 28, 14.74, 84, 7.5, 1.29, 1.29, 1.29, 4, 90, 20, 60, 0.54, 0.54}},
      {10, 50, {10, 100, 52.63, 300, 30, 4.62, 4.62, 4.62, 4, 90, 20, 60, 1.92, 1.92}},
      {3, 20, {3, 40, 21.05, 120, 9, 1.85, 1.85, 1.85, 4, 90, 20, 60, 0.77, 0.77}},
  };
  for (const auto& c : cases) {
    const Sizes s = CalculateSizes(c.d, c.h);
    for (int n = 1; n <= 14; ++n) EXPECT_EQ(s.at(n), c.expected.at(n)) << c.d << " р" << n;
  }
}

TEST(SizeCalculation, EdgeCases) {
  const Sizes a = CalculateSizes(2.567, 10);
  EXPECT_EQ(a.р1, 2.567);  // as entered
  EXPECT_EQ(a.р5, 7.7);    // 7.701 rounded
  const Sizes b = CalculateSizes(5.2, 10);
  EXPECT_EQ(b.р5, 3 * 5.2);  // 15.600000000000001, not the double nearest 15.6
  EXPECT_NE(b.р5, 15.6);
  EXPECT_EQ(PlainNumberText(b.р5), "15,6");
  // Zero and negative inputs are computed like any other.
  const Sizes z = CalculateSizes(0, 0);
  EXPECT_EQ(z.р2, 0);
  EXPECT_EQ(z.р9, 4);
  const Sizes n = CalculateSizes(-5, -7);
  EXPECT_EQ(n.р5, -15);
  EXPECT_EQ(n.р2, -14);
  for (double d : {0.7, 1.3, 3.7, 12.25, 40.0}) {
    const Sizes s = CalculateSizes(d, d * 6);
    EXPECT_EQ(s.р7, s.р6);
    EXPECT_EQ(s.р8, s.р6);
    EXPECT_EQ(s.р14, s.р13);
  }
}

TEST(SizeCalculation, RefusesSizesThatAreNotFinite) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_THROW(CalculateSizes(inf, 10), std::domain_error);
  EXPECT_THROW(CalculateSizes(2.5, 1e308), std::domain_error);  // 2·depth overflows
  EXPECT_THROW(CalculateSizes(std::nan(""), 10), std::domain_error);
}

TEST(SizeCalculation, NewPartsRow) {
  EXPECT_EQ(DesignationFor(1), "000.000-01");
  EXPECT_EQ(DesignationFor(7), "000.000-07");
  EXPECT_EQ(DesignationFor(12), "000.000-012");
  const NewPartsRow r = MakeNewPartsRow(3, 42);
  EXPECT_EQ(r.код_детали, 1);
  EXPECT_EQ(r.наименование_детали, "Сверло");
  EXPECT_EQ(r.обозначение_детали, "000.000-03");
  EXPECT_EQ(r.масса_детали, "0,120");
  EXPECT_EQ(r.код_материала, "1050-74");
  EXPECT_EQ(r.наименование_и_марка_материала, "Сталь 9ХС");
  EXPECT_EQ(r.№_чертежа, 3);
  EXPECT_EQ(r.id, 42);
}
