// The script-file link and the .scr form of a script.

#include "drawing/DrawingScript.h"
#include "acad/ScriptFileLink.h"
#include "sizing/SizeCalculation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace virdal {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class TempFolder {
 public:
  TempFolder() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("virdal-scr-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  std::string utf8() const {
    const auto s = path_.u8string();
    return std::string(s.begin(), s.end());
  }

 private:
  fs::path path_;
};

std::string WholeScript() {
  const NewPartsRow row = MakeNewPartsRow(1, 1);
  return BuildDrawingScript(CalculateSizes(2.5, 14),
                            {row.обозначение_детали, row.наименование_детали,
                             row.наименование_и_марка_материала, row.код_материала,
                             row.масса_детали});
}

TEST(ScriptFile, EveryAnswerBecomesOneLine) {
  // Empty answers become empty lines; blanks (Enter outside text prompts,
  // part of the text inside them) stay where they are.
  EXPECT_EQ(ScriptFileLines("_.-layer\r_s\rText\r\r(setq a01 (entlast)) _.line\r1,2\r"),
            "_.-layer\r\n_s\r\nText\r\n\r\n(setq a01 (entlast)) _.line\r\n1,2\r\n");
  EXPECT_EQ(ScriptFileLines(""), "");
  EXPECT_THROW(ScriptFileLines("_.line\n1,2\r"), std::invalid_argument);
  EXPECT_THROW(ScriptFileLines("_.line\r1,2"), std::invalid_argument);
}

TEST(ScriptFile, Encodings) {
  const std::string script = "\u0411-\u0411 \u2116\u0401\r";  // Б-Б №Ё
  EXPECT_EQ(ScriptFileBytes(script, ScriptFileEncoding::Utf8),
            "\xEF\xBB\xBF" "\u0411-\u0411 \u2116\u0401\r\n");
  EXPECT_EQ(ScriptFileBytes(script, ScriptFileEncoding::Cp1251),
            "\xC1-\xC1 \xB9\xA8\r\n");
  EXPECT_EQ(ScriptFileBytes("\u0411\U0001F600\r", ScriptFileEncoding::Utf16),
            std::string("\xFF\xFE\x11\x04\x3D\xD8\x00\xDE\x0D\x00\x0A\x00", 12));
  // Every Cyrillic letter of the alphabet maps to its Windows-1251 byte.
  EXPECT_EQ(Utf8ToCp1251("АЯаяЁё"), "\xC0\xDF\xE0\xFF\xA8\xB8");
  try {
    ScriptFileBytes("Gr\u00FC\u00DFe\r", ScriptFileEncoding::Cp1251);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("U+00FC"), std::string::npos) << e.what();
  }
  for (auto enc : {ScriptFileEncoding::Utf8, ScriptFileEncoding::Utf16, ScriptFileEncoding::Cp1251})
    EXPECT_THROW(ScriptFileBytes("\xD0\r", enc), std::invalid_argument);
}

TEST(ScriptFile, WholeScriptInEveryEncoding) {
  const std::string script = WholeScript();
  const std::string lines = ScriptFileLines(script);
  EXPECT_EQ(lines.size(), script.size() + static_cast<std::size_t>(std::count(
                                              script.begin(), script.end(), '\r')));
  // The whole drawing of a new drill is writable in the Russian code page too.
  const std::string ansi = ScriptFileBytes(script, ScriptFileEncoding::Cp1251);
  EXPECT_NE(ansi.find("2. HRC\xE7 58..62.\r\n"), std::string::npos);
  EXPECT_EQ(ansi.substr(ansi.size() - 7), "0,120\r\n");
}

TEST(ScriptFileLink, KeepsAndWritesWhatItIsSent) {
  TempFolder dir;
  ScriptFileLink link(dir.utf8(), "Сверло 000.000-01");
  const std::string script = WholeScript();
  DeliverScript(link, "шаблоны/Shablon.dwt", script);
  EXPECT_EQ(link.templatePath(), "шаблоны/Shablon.dwt");
  EXPECT_EQ(link.script(), script);
  EXPECT_EQ(ReadBytes(dir.path() / u8"Сверло 000.000-01.txt"), script);
  EXPECT_EQ(ReadBytes(dir.path() / u8"Сверло 000.000-01.scr"), ScriptFileBytes(script));
  // Nothing to quit: the files stay, a second drawing replaces them.
  link.CloseAutoCad();
  DeliverScript(link, "Shablon.dwt", "_.-text\r0,0\r5\r0\rx\r");
  EXPECT_EQ(ReadBytes(link.rawScriptPath()), "_.-text\r0,0\r5\r0\rx\r");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(ScriptFileLink, MissingFolderOrBadScriptWritesNothing) {
  TempFolder dir;
  ScriptFileLink missing(dir.utf8() + "/нет такой", "s");
  EXPECT_THROW(DeliverScript(missing, "Shablon.dwt", "_.line\r"), std::runtime_error);
  ScriptFileLink ansi(dir.utf8(), "s", ScriptFileEncoding::Cp1251);
  EXPECT_THROW(DeliverScript(ansi, "Shablon.dwt", "_.-text\r0,0\r5\r0\r\u00FC\r"),
               std::invalid_argument);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace virdal
