#pragma once

namespace virdal {

// Brings x to n digits after the decimal separator, working on its 15-digit
// decimal text: the n-th decimal is decided by the two digits after it, an
// exact half going to the even digit. Values ≤ 0 and values with n or fewer
// decimals come back bit for bit. n must be at least 1.
double RoundDecimals(int n, double x);

}  // namespace virdal
