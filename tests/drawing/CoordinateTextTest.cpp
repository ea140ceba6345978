// Coordinates of the script are number texts; their fifteen digits must be
// the exact value rounded, a 5 in the sixteenth digit going away from zero.
// Checked against the exact decimal expansion on values of every kind the
// drawing computes (sums and products of sizes with two decimals, thirds,
// sevenths, values next to a rounding boundary, random doubles).

#include "sizing/NumberText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <cmath>
#include <random>
#include <string>

namespace virdal {
namespace {

// Reference: the exact expansion rounded to 15 digits, in the fixed or
// scientific form of a number text.
std::string ExactNumberText(double v) {
  if (v == 0) return "0";
  char buf[1100];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v),
                                 std::chars_format::scientific, 766);
  std::string digits;
  const char* p = buf;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits.push_back(*p);
  int e = std::stoi(std::string(p + 1, static_cast<const char*>(res.ptr)));
  std::string d = digits.substr(0, 15);
  if (digits[15] >= '5') {
    int i = 14;
    while (i >= 0 && d[i] == '9') d[i--] = '0';
    if (i >= 0) {
      ++d[i];
    } else {
      d = "1" + std::string(14, '0');
      ++e;
    }
  }
  while (d.size() > 1 && d.back() == '0') d.pop_back();
  std::string s = v < 0 ? "-" : "";
  const int n = static_cast<int>(d.size());
  if (e >= -4 && e <= 14) {
    if (e >= 0) {
      for (int i = 0; i <= e; ++i) s += i < n ? d[i] : '0';
      if (n > e + 1) s += "." + d.substr(e + 1);
    } else {
      s += "0." + std::string(-e - 1, '0') + d;
    }
  } else {
    s += d.substr(0, 1);
    if (n > 1) s += "." + d.substr(1);
    s += "E" + std::to_string(e);
  }
  return s;
}

TEST(CoordinateText, AgreesWithTheExactExpansion) {
  std::mt19937_64 rng(20240611);
  std::uniform_int_distribution<int> cents(-200000, 200000);
  std::uniform_int_distribution<int> small(1, 99);
  std::uniform_real_distribution<double> unit(0, 1);
  const auto check = [&](double v) {
    ASSERT_EQ(NumberText(v), ExactNumberText(v)) << std::hexfloat << v;
  };
  for (int i = 0; i < 20000; ++i) {
    // Origins plus scaled sizes of two decimals, divided as the views divide them.
    const double size = cents(rng) / 100.0, other = cents(rng) / 100.0;
    const double m = (i % 3 == 0) ? 5 : (i % 3 == 1) ? 10 : 20;
    check(600 + m * (size - other));
    check(450 + m * size / small(rng));
    check(m * (size / 2 - other / 3));
    check(size / 13.5);
    // Values at and next to a sixteenth-digit 5 and next to powers of ten.
    const double x = std::ldexp(unit(rng), static_cast<int>(rng() % 100) - 50);
    const std::string t = ExactNumberText(x);
    double tie = 0;
    const std::string with5 = t.substr(0, t.find('E')) + (t.find('.') == std::string::npos ? ".5" : "5");
    std::from_chars(with5.data(), with5.data() + with5.size(), tie);
    if (t.find('E') == std::string::npos) {
      check(tie);
      check(std::nextafter(tie, 0));
      check(std::nextafter(tie, 1e300));
    }
    const double power = std::pow(10.0, static_cast<int>(rng() % 30) - 12);
    check(std::nextafter(power, 0));
    check(std::nextafter(power, 1e300));
    check(-x);
    // Any bit pattern of a finite double.
    double any = 0;
    const unsigned long long bits = rng();
    std::memcpy(&any, &bits, sizeof any);
    if (std::isfinite(any)) check(any);
  }
}

}  // namespace
}  // namespace virdal
