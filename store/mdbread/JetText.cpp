#include "store/mdbread/JetText.h"

namespace virdal {

std::optional<std::u16string> DecodeJetText(const unsigned char* p, std::size_t n) {
  std::u16string out;
  if (n >= 2 && p[0] == 0xff && p[1] == 0xfe) {
    bool compressed = true;
    for (std::size_t i = 2; i < n;) {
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
    if (n % 2 != 0) return std::nullopt;
    for (std::size_t i = 0; i < n; i += 2) out.push_back(static_cast<char16_t>(p[i] | (p[i + 1] << 8)));
  }
  return out;
}

}  // namespace virdal
