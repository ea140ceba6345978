#include "store/mdbread/MdbRows.h"

#include <bit>
#include <charconv>
#include <vector>

namespace virdal::mdbrows {

namespace {

constexpr char kDigits[] = "0123456789abcdef";

void Hex(std::string& out, std::uint64_t v, int digits) {
  for (int i = digits - 1; i >= 0; --i) out += kDigits[(v >> (4 * i)) & 0xF];
}

std::string HexBytes(std::string_view s) {
  std::string out;
  for (unsigned char c : s) Hex(out, c, 2);
  return out;
}

void Number(std::string& out, const std::optional<std::int32_t>& v) {
  out += ' ';
  out += v ? std::to_string(*v) : "-";
}

std::vector<std::string_view> Fields(std::string_view s) {
  std::vector<std::string_view> f;
  std::size_t i = 0;
  while (i <= s.size()) {
    const std::size_t blank = s.find(' ', i);
    const std::size_t end = blank == std::string_view::npos ? s.size() : blank;
    f.push_back(s.substr(i, end - i));
    i = end + 1;
  }
  return f;
}

bool HexValue(std::string_view s, std::uint64_t& v) {
  if (s.empty() || s.size() > 16) return false;
  v = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    v = (v << 4) | static_cast<unsigned>(d);
  }
  return true;
}

bool ReadHexBytes(std::string_view s, std::string& out) {
  if (s.size() % 2 != 0) return false;
  out.clear();
  for (std::size_t i = 0; i < s.size(); i += 2) {
    std::uint64_t v = 0;
    if (!HexValue(s.substr(i, 2), v)) return false;
    out += static_cast<char>(v);
  }
  return true;
}

template <typename T>
bool Integer(std::string_view s, T& v) {
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

bool OptionalInteger(std::string_view s, std::optional<std::int32_t>& v) {
  if (s == "-") {
    v.reset();
    return true;
  }
  std::int32_t n = 0;
  if (!Integer(s, n)) return false;
  v = n;
  return true;
}

bool OptionalDouble(std::string_view s, std::optional<double>& v) {
  if (s == "-") {
    v.reset();
    return true;
  }
  std::uint64_t bits = 0;
  if (s.size() != 16 || !HexValue(s, bits)) return false;
  v = std::bit_cast<double>(bits);
  return true;
}

bool OptionalText(std::string_view s, std::optional<std::u16string>& v) {
  if (s == "-") {
    v.reset();
    return true;
  }
  if (s.empty() || s[0] != 'u' || (s.size() - 1) % 4 != 0) return false;
  std::u16string t;
  for (std::size_t i = 1; i < s.size(); i += 4) {
    std::uint64_t unit = 0;
    if (!HexValue(s.substr(i, 4), unit)) return false;
    t += static_cast<char16_t>(unit);
  }
  v = std::move(t);
  return true;
}

}  // namespace

std::string Format(const Line& line) {
  std::string out;
  if (const auto* s = std::get_if<Sizes>(&line)) {
    out = "s " + std::to_string(s->id);
    for (const auto& v : s->р) {
      out += ' ';
      if (v)
        Hex(out, std::bit_cast<std::uint64_t>(*v), 16);
      else
        out += '-';
    }
  } else if (const auto* p = std::get_if<Parts>(&line)) {
    out = "p " + std::to_string(p->ключ);
    Number(out, p->код_детали);
    for (const auto& t : p->texts) {
      out += ' ';
      if (!t) {
        out += '-';
        continue;
      }
      out += 'u';
      for (char16_t unit : *t) Hex(out, unit, 4);
    }
    Number(out, p->номер_чертежа);
    Number(out, p->id);
  } else if (const auto* i = std::get_if<Ignored>(&line)) {
    out = "ignored " + HexBytes(i->column);
  } else if (const auto* t = std::get_if<Total>(&line)) {
    out = "total " + std::to_string(t->sizes) + " " + std::to_string(t->parts);
  } else if (std::holds_alternative<End>(line)) {
    out = "end";
  } else if (const auto* e = std::get_if<Error>(&line)) {
    out = "error " + HexBytes(e->message);
  }
  return out;
}

std::optional<Line> Parse(std::string_view text) {
  const std::vector<std::string_view> f = Fields(text);
  const std::string_view kind = f[0];
  if (kind == "s" && f.size() == 16) {
    Sizes s;
    if (!Integer(f[1], s.id)) return std::nullopt;
    for (int i = 0; i < 14; ++i)
      if (!OptionalDouble(f[2 + i], s.р[i])) return std::nullopt;
    return s;
  }
  if (kind == "p" && f.size() == 10) {
    Parts p;
    if (!Integer(f[1], p.ключ) || !OptionalInteger(f[2], p.код_детали)) return std::nullopt;
    for (int i = 0; i < 5; ++i)
      if (!OptionalText(f[3 + i], p.texts[i])) return std::nullopt;
    if (!OptionalInteger(f[8], p.номер_чертежа) || !OptionalInteger(f[9], p.id)) return std::nullopt;
    return p;
  }
  if (kind == "total" && f.size() == 3) {
    Total t;
    if (!Integer(f[1], t.sizes) || !Integer(f[2], t.parts) || t.sizes < 0 || t.parts < 0) return std::nullopt;
    return t;
  }
  if ((kind == "ignored" || kind == "error") && f.size() == 2) {
    std::string s;
    if (!ReadHexBytes(f[1], s)) return std::nullopt;
    if (kind == "error") return Error{s};
    return Ignored{s};
  }
  if (kind == "end" && f.size() == 1) return End{};
  return std::nullopt;
}

}  // namespace virdal::mdbrows
