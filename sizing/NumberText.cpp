#include "NumberText.h"

#include "DecimalDigits.h"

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

std::string PlainNumberText(double v, char separator) {
  const DecimalDigits r = Round15(v);
  if (r.count == 0) return "0";
  if (r.exponent >= -4 && r.exponent <= 14) return FixedText(r, separator);
  std::string s;
  if (r.negative) s.push_back('-');
  s.push_back(r.digits[0]);
  if (r.count > 1) {
    s.push_back(separator);
    s.append(r.digits + 1, r.digits + r.count);
  }
  s.push_back('E');
  s += std::to_string(r.exponent);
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
