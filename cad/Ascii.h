#pragma once
// ASCII characters as the CAD program treats them. Letter case: command
// names, option keywords, AutoLISP symbols and table names (layers, styles,
// blocks) match whatever the case of their ASCII letters; every other byte,
// the UTF-8 of a Cyrillic name included, stays as it is.

#include <string>
#include <string_view>

namespace virdal::cad {

inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiUpper(std::string s) {
  for (char& c : s) c = AsciiUpper(c);
  return s;
}
inline std::string AsciiLower(std::string s) {
  for (char& c : s) c = AsciiLower(c);
  return s;
}

// A carriage return or a line feed: the end of an answer, of an AutoLISP comment.
inline bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The same name but for the case of ASCII letters.
inline bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

}  // namespace virdal::cad
