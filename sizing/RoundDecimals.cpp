#include "sizing/RoundDecimals.h"

#include "sizing/DecimalDigits.h"
#include "sizing/NumberText.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace virdal {

namespace {
constexpr char kSep = kPlainDecimalSeparator;

// The 15-digit text in fixed notation. Values whose usual text has an
// exponent (below 0.0001, from 10^15 up) are written out in full here, so
// that the digits after the separator are always decimals of the value.
std::string FixedPlainText(double v) { return FixedText(Round15(v), kSep); }
}  // namespace

double RoundDecimals(int n, double x) {
  if (n < 1) throw std::invalid_argument("RoundDecimals: число знаков меньше 1");
  if (!std::isfinite(x) || x <= 0) return x;
  const std::string s = FixedPlainText(x);
  const size_t sep = s.find(kSep);
  if (sep == std::string::npos) return x;
  const size_t p = sep + 1;  // 1-based position of the separator
  const size_t f = s.size() - p;
  if (f <= static_cast<size_t>(n)) return x;

  // The n-th decimal and the two after it, as a number of three digits:
  // e is the n-th decimal, rem the two digits that decide it (above 50 up,
  // exactly 50 to the even digit, below 50 down).
  const std::string head = s.substr(0, p + n - 1);
  std::string tail = s.substr(p + n - 1, 3);
  while (tail.size() < 3) tail.push_back('0');
  const int k = std::stoi(tail);
  int e = k / 100;
  const int rem = k % 100;
  if (rem > 50 || (rem == 50 && e % 2 == 1)) ++e;

  std::string t;
  if (e <= 9) {
    t = head + static_cast<char>('0' + e);
  } else {
    std::string inc = "0";
    inc.push_back(kSep);
    inc.append(static_cast<size_t>(n - 1), '0');
    inc.push_back('1');
    const std::string v = s.substr(0, p + n);
    const long double sum =
        static_cast<long double>(ValueOfText(v)) + static_cast<long double>(ValueOfText(inc));
    const std::string s2 = FixedPlainText(static_cast<double>(sum));
    const size_t sep2 = s2.find(kSep);
    t = sep2 == std::string::npos ? s2 : s2.substr(0, sep2 + 1 + n);
  }
  return ValueOfText(t);
}

}  // namespace virdal
