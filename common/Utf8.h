#pragma once
// UTF-8, the form of every text between the program's parts: one character
// decoded or appended, and a visible form of the characters a terminal or a
// line-based listing would act on.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace virdal {

// Decodes one UTF-8 sequence at text[i]; returns its length and sets cp, or
// returns 0 when the bytes there are not well-formed UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, std::uint32_t& cp);

// The character at text[i], moving i past it; a byte that does not start a
// well-formed sequence gives U+FFFD and moves i by one.
char32_t NextCodePointOrReplacement(std::string_view text, std::size_t& i);

// Appends the UTF-8 form of `c` (a surrogate or a value past U+10FFFF
// appends U+FFFD).
void AppendUtf8(std::string& out, char32_t c);

// `text` with every control character (U+0000…U+001F, U+007F…U+009F), line
// or paragraph separator (U+2028, U+2029) and backslash written as an escape:
// \t \n \r \\, \xNN for the other C0 controls and DEL, \uNNNN for the rest;
// a byte that is not UTF-8 becomes \xNN too. Other text stays as it is, so
// the result is one line that shows every character and sends no terminal
// codes.
std::string VisibleText(std::string_view text);
// The same appended to `out`.
void AppendVisibleText(std::string& out, std::string_view text);

}  // namespace virdal
