// Jet 4 text values, plain and in "compressed unicode".

#include "store/mdbread/JetText.h"

#include <gtest/gtest.h>

#include <vector>

using virdal::DecodeJetText;

namespace {

struct Case {
  const char* what;
  std::vector<unsigned char> bytes;
  std::optional<std::u16string> text;
};

TEST(JetText, Decodes) {
  const std::vector<Case> cases = {
      {"empty", {}, u""},
      {"UCS-2", {0x21, 0x04, 0x32, 0x04, 0x35, 0x04}, u"Све"},
      {"compressed, empty", {0xff, 0xfe}, u""},
      {"compressed ASCII", {0xff, 0xfe, '0', ',', '1', '2', '0'}, u"0,120"},
      {"compressed Latin-1", {0xff, 0xfe, 0xd8, 'x'}, u"Øx"},
      // "Сталь 9ХС": UCS-2 run, one-byte run, UCS-2 run.
      {"runs switched",
       {0xff, 0xfe, 0x00, 0x21, 0x04, 0x42, 0x04, 0x30, 0x04, 0x3b, 0x04, 0x4c, 0x04, 0x00, ' ', '9',
        0x00, 0x25, 0x04, 0x21, 0x04},
       u"Сталь 9ХС"},
      {"UCS-2 cut in half", {0x21, 0x04, 0x32}, std::nullopt},
      {"compressed, UCS-2 run cut in half", {0xff, 0xfe, 0x00, 0x21}, std::nullopt},
      {"surrogate pair", {0x3d, 0xd8, 0x27, 0xdd}, u"🔧"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto text = DecodeJetText(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(text, c.text);
  }
}

}  // namespace
