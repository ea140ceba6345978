// The visible form of a text: one line, every character shown, no terminal
// codes.

#include "common/Utf8.h"

#include <gtest/gtest.h>

namespace virdal {
namespace {

TEST(VisibleText, EscapesWhatATerminalOrAListingWouldActOn) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"000.000-01  Сверло", "000.000-01  Сверло"},
      {"A\rB\nC\tD", "A\\rB\\nC\\tD"},
      {"\x1b[31mкрасный", "\\x1B[31mкрасный"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7F"},
      {"back\\slash", "back\\\\slash"},                       // so that every escape reads one way
      {"\xc2\x85next\xe2\x80\xa8line", "\\u0085next\\u2028line"},  // C1 NEL, line separator
      {"cut \xd0", "cut \\xD0"},                               // not UTF-8
      {"\xd0(\xd1", "\\xD0(\\xD1"},                              // nor a lead byte without its follower
      {"Ø 🔧", "Ø 🔧"},
  };
  for (const auto& c : cases) EXPECT_EQ(VisibleText(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace virdal
