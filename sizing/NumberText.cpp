#include "sizing/NumberText.h"

#include "sizing/DecimalDigits.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace virdal {

namespace {

// Up to 767 significant digits: enough for the exact value of any double.
constexpr int kExactPrecision = 766;

void ParseScientific(const char* first, const char* last, std::string& digits, int& exponent) {
  digits.clear();
  const char* p = first;
  for (; p != last && *p != 'e'; ++p)
    if (*p != '.') digits.push_back(*p);
  ++p;  // 'e'
  if (p != last && *p == '+') ++p;
  std::from_chars(p, last, exponent);
}

// Exactly representable powers of ten.
constexpr double kPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// a·b = p + err exactly (Dekker's product; no fused multiply-add needed).
void ExactProduct(double a, double b, double& p, double& err) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double ca = kSplit * a, cb = kSplit * b;
  const double ah = ca - (ca - a), al = a - ah;
  const double bh = cb - (cb - b), bl = b - bh;
  p = a * b;
  err = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Four decimal digits of v < 10000, zero-padded.
void WriteFourDigits(unsigned v, char* out) {
  const unsigned hi = v / 100, lo = v % 100;
  out[0] = kDigitPairs[2 * hi];
  out[1] = kDigitPairs[2 * hi + 1];
  out[2] = kDigitPairs[2 * lo];
  out[3] = kDigitPairs[2 * lo + 1];
}

// The fifteen decimal digits of n < 10^15, zero-padded.
void WriteFifteenDigits(unsigned long long n, char* out) {
  const auto high = static_cast<unsigned>(n / 100000000);  // seven digits
  const auto low = static_cast<unsigned>(n % 100000000);   // eight digits
  const unsigned top = high / 10000;                        // three digits
  out[0] = static_cast<char>('0' + top / 100);
  out[1] = kDigitPairs[2 * (top % 100)];
  out[2] = kDigitPairs[2 * (top % 100) + 1];
  WriteFourDigits(high % 10000, out + 3);
  WriteFourDigits(low / 10000, out + 7);
  WriteFourDigits(low % 10000, out + 11);
}

}  // namespace

DecimalDigits Round15(double v) {
  if (!std::isfinite(v)) throw std::domain_error("число не конечно");
  DecimalDigits r;
  r.negative = std::signbit(v);
  const double a = std::fabs(v);
  if (a == 0) {
    r.count = 0;
    r.exponent = 0;
    return r;
  }
  // Whole numbers below 10^15 (many coordinates are) have at most fifteen
  // digits: written as they are.
  if (a < 1e15) {
    auto n = static_cast<unsigned long long>(a);
    if (static_cast<double>(n) == a) {
      char rev[16];
      int len = 0;
      do {
        rev[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
      } while (n != 0);
      int first = 0;
      while (rev[first] == '0') ++first;  // trailing zeros of the digit string
      r.count = len - first;
      for (int i = 0; i < r.count; ++i) r.digits[i] = rev[len - 1 - i];
      r.exponent = len - 1;
      return r;
    }
  }
  // Fast path from 1e-8 to below 1e15: scaled by an exact power of ten, the
  // value's fifteen digits are the integer nearest to the exact product,
  // which a product and its exact error give without reading any digits.
  if (a >= 1e-8 && a < 1e15) {
    // Decimal exponent from the binary one (floor(b·log10 2), at most one
    // too small), corrected against the powers of ten.
    const int b = static_cast<int>((std::bit_cast<unsigned long long>(a) >> 52) & 0x7FF) - 1023;
    int e = (b * 1233) >> 12;
    if (e + 1 >= 0 && e + 1 <= 22 && a >= kPowersOfTen[e + 1]) ++e;
    for (int attempt = 0; attempt < 3; ++attempt) {
      const int k = 14 - e;
      if (k < 0 || k > 22) break;
      double p = 0, err = 0;
      ExactProduct(a, kPowersOfTen[k], p, err);
      if (p >= 1e15) {
        ++e;
        continue;
      }
      if (p < 1e14) {
        --e;
        continue;
      }
      // p + err is the exact product; p < 2^53, so its fraction is exact.
      const double whole = std::floor(p);
      const double half = (p - whole) - 0.5;
      double n = half >= -err ? whole + 1 : whole;  // half away from zero
      if (n >= 1e15) {
        n = 1e14;
        ++e;
      }
      const auto digits = static_cast<unsigned long long>(n);
      WriteFifteenDigits(digits, r.digits);
      // Skip whole blocks of trailing zeros before the last few.
      int count = digits % 100000000 == 0 ? 7 : digits % 10000 == 0 ? 11 : 15;
      while (count > 1 && r.digits[count - 1] == '0') --count;
      r.count = count;
      r.exponent = e;
      return r;
    }
  }
  char buf[1024];
  std::string digits;
  int exponent = 0;
  // 25 correctly rounded digits decide the sixteenth digit unless rounding at
  // the 25th carried into it; then read the exact expansion.
  auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 24);
  ParseScientific(buf, res.ptr, digits, exponent);
  if (digits.find_first_not_of('0', 16) == std::string::npos) {
    res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, kExactPrecision);
    ParseScientific(buf, res.ptr, digits, exponent);
  }
  char d[16];
  std::memcpy(d, digits.data(), 15);
  if (digits[15] >= '5') {
    int i = 14;
    while (i >= 0 && d[i] == '9') d[i--] = '0';
    if (i >= 0) {
      ++d[i];
    } else {
      d[0] = '1';
      for (int j = 1; j < 15; ++j) d[j] = '0';
      ++exponent;
    }
  }
  int n = 15;
  while (n > 1 && d[n - 1] == '0') --n;
  std::memcpy(r.digits, d, n);
  r.count = n;
  r.exponent = exponent;
  return r;
}

std::string FixedText(const DecimalDigits& r, char separator) {
  if (r.count == 0) return "0";
  std::string s;
  if (r.negative) s.push_back('-');
  const int e = r.exponent;
  if (e >= 0) {
    for (int i = 0; i <= e; ++i) s.push_back(i < r.count ? r.digits[i] : '0');
    if (r.count > e + 1) {
      s.push_back(separator);
      s.append(r.digits + e + 1, r.digits + r.count);
    }
  } else {
    s.push_back('0');
    s.push_back(separator);
    s.append(static_cast<size_t>(-e - 1), '0');
    s.append(r.digits, r.digits + r.count);
  }
  return s;
}

void AppendPlainNumberText(std::string& out, double v, char separator) {
  const DecimalDigits r = Round15(v);
  if (r.count == 0) {
    out.push_back('0');
    return;
  }
  char s[40];
  char* q = s;
  if (r.negative) *q++ = '-';
  const int e = r.exponent;
  if (e >= -4 && e <= 14) {
    if (e >= 0) {
      for (int i = 0; i <= e; ++i) *q++ = i < r.count ? r.digits[i] : '0';
      if (r.count > e + 1) {
        *q++ = separator;
        for (int i = e + 1; i < r.count; ++i) *q++ = r.digits[i];
      }
    } else {
      *q++ = '0';
      *q++ = separator;
      for (int i = 0; i < -e - 1; ++i) *q++ = '0';
      for (int i = 0; i < r.count; ++i) *q++ = r.digits[i];
    }
    out.append(s, q);
    return;
  }
  *q++ = r.digits[0];
  if (r.count > 1) {
    *q++ = separator;
    for (int i = 1; i < r.count; ++i) *q++ = r.digits[i];
  }
  *q++ = 'E';
  out.append(s, q);
  out += std::to_string(e);
}

std::string PlainNumberText(double v, char separator) {
  std::string s;
  AppendPlainNumberText(s, v, separator);
  return s;
}

std::string NumberText(double v) { return PlainNumberText(v, '.'); }

std::string CommaToPoint(std::string text) {
  for (char& c : text)
    if (c == ',') c = '.';
  return text;
}

double ValueOfText(const std::string& text, char separator) {
  // Grammar: ["-"] digits [separator digits] ["E" ["-"|"+"] digits], digits
  // on at least one side of the separator.
  std::string t;
  t.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  auto bad = [&]() -> double {
    throw std::invalid_argument("«" + text + "» не является числом");
  };
  if (i < n && text[i] == '-') t.push_back(text[i++]);
  size_t digits = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') t.push_back(text[i++]), ++digits;
  if (i < n && text[i] == separator) {
    t.push_back('.');
    ++i;
    while (i < n && text[i] >= '0' && text[i] <= '9') t.push_back(text[i++]), ++digits;
  }
  if (digits == 0) return bad();
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    t.push_back('e');
    ++i;
    if (i < n && (text[i] == '-' || text[i] == '+')) t.push_back(text[i++]);
    size_t ed = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') t.push_back(text[i++]), ++ed;
    if (ed == 0) return bad();
  }
  if (i != n) return bad();
  double v = 0;
  const char* b = t.data();
  if (*b == '-') {
    auto res = std::from_chars(b + 1, b + t.size(), v);
    if (res.ec == std::errc::result_out_of_range) return bad();
    return -v;
  }
  auto res = std::from_chars(b, b + t.size(), v);
  if (res.ec == std::errc::result_out_of_range) return bad();
  return v;
}

}  // namespace virdal
