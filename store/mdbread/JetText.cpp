#include "MdbText.h"

#include <string>

namespace virdal {

std::optional<QString> DecodeJetText(const unsigned char* p, int n) {
  std::u16string out;
  if (n >= 2 && p[0] == 0xff && p[1] == 0xfe) {
    bool compressed = true;
    for (int i = 2; i < n;) {
      if (p[i] == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        out.push_back(p[i++]);
      } else if (i + 1 < n) {
        out.push_back(static_cast<char16_t>(p[i] | (p[i + 1] << 8)));
        i += 2;
      } else {
        return std::nullopt;
      }
    }
  } else {
    if (n < 0 || n % 2 != 0) return std::nullopt;
    for (int i = 0; i < n; i += 2) out.push_back(static_cast<char16_t>(p[i] | (p[i + 1] << 8)));
  }
  return QString::fromUtf16(out.data(), static_cast<qsizetype>(out.size()));
}

}  // namespace virdal
