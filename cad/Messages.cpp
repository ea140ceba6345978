#include "cad/Messages.h"

#include "cad/Limits.h"

namespace virdal::cad {

void Messages::add(std::size_t at, std::string text) {
  if (messages_.size() >= limits::kMaxMessages) {
    if (!truncated_) {
      truncated_ = true;
      messages_.push_back({at, "Дальнейшие сообщения опущены."});
    }
    return;
  }
  if (!command_.empty()) text = command_ + ": " + text;
  messages_.push_back({at, std::move(text)});
}

std::string Shortened(const std::string& s) {
  if (s.size() <= 80) return s;
  std::size_t cut = 80;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return s.substr(0, cut) + "…";
}

}  // namespace virdal::cad
