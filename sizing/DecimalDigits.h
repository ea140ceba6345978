#pragma once
// Internal: a real brought to 15 significant decimal digits.

#include <string>

namespace virdal {

struct DecimalDigits {
  char digits[15] = {};
  int count = 0;     // 0 for zero; else 1 … 15, last digit not '0'
  int exponent = 0;  // decimal exponent of the first digit
  bool negative = false;
};

// Throws std::domain_error for infinities and NaN.
DecimalDigits Round15(double v);

// Fixed notation of the digits whatever the exponent.
std::string FixedText(const DecimalDigits& r, char separator);

}  // namespace virdal
