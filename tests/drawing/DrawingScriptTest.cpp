// The drawing script, character for character, for the example drill
// р1=1, р2=10, р3=5.26, р4=30, р5=3, р6=р7=р8=0.46, р9=4, р10=90, р11=20,
// р12=60, р13=р14=0.19, and its edge cases.

#include "DrawingScript.h"
#include "GoldenScripts.h"
#include "SizeCalculation.h"
#include "SweepDrills.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace virdal {
namespace {

// Expected script text: "|" stands for the carriage return ending an answer,
// "~" for the decimal separator of the plain number texts.
std::string Cr(std::string text, char sep = ',') {
  for (char& c : text) {
    if (c == '|') {
      c = '\r';
    } else if (c == '~') {
      c = sep;
    }
  }
  return text;
}

Sizes ExampleDrill() {
  Sizes s;
  s.р1 = 1, s.р2 = 10, s.р3 = 5.26, s.р4 = 30, s.р5 = 3, s.р6 = 0.46, s.р7 = 0.46;
  s.р8 = 0.46, s.р9 = 4, s.р10 = 90, s.р11 = 20, s.р12 = 60, s.р13 = 0.19, s.р14 = 0.19;
  return s;
}

PartTexts NewDrillTexts() {
  const NewPartsRow row = MakeNewPartsRow(1, 1);
  return {row.обозначение_детали, row.наименование_детали, row.наименование_и_марка_материала,
          row.код_материала, row.масса_детали};
}

const char* const kMainOutline =
    "_.-layer|_s|Osnovnie||"
    "_.line|600,450|600,455.2|597.7,457.5|597.7,450||"
    "_.line|597.7,457.5|502.3,457.5|502.3,450||"
    "_.line|502.3,457.5|500,455.2|500,450||"
    "_.line|500,455.2|476.3,455.2||"
    "_.arc|476.3,455.2|474,452.9|473.9,452.9|(setq a01 (entlast)) "
    "_.line|473.5,452.9|450,451.15||(setq a02 (entlast)) "
    "_.line|450,451.15|450,450||"
    "_.line|473.5,452.9|473.5,450||"
    "_.line|456.575,451.4375|456.575,450||"
    "_.mirror|425,482.5|625,425||600,450|450,450||"
    "_.line|450,450.383333333333|473.5,452.133333333333||"
    "_.-layer|_s|Osevie||"
    "_.line|602.3,450|447.7,450||(setq a03 (entlast)) ";

const char* const kMainDimensions =
    R"(_.-layer|_s|Razmery||)"
    R"(_.-dimstyle||Den_stil|)"
    R"(_.dimlinear|450,451.15|476.3,455.2|_t|5{}{\H0.71x;\C3;\S +0.5^;}|463.15,463.966666666667|)"
    R"(_.dimlinear|597.7,457.5|600,455.2|_t|0~46x45%%d|588.933333333333,463.966666666667|)"
    R"(_.dimlinear|450,451.15|600,455.2|_t|30h14|502.3,470.65|)"
    R"(_.dimlinear|597.7,457.5|597.7,442.5|_t|%%c3h6|630,450|)"
    R"(_.dimlinear|450,450|500,450|_t|10{}{\H0.71x;\C3;\S +0.5^;}|473.5,436.85|)"
    R"(_.dimlinear|450,451.15|450,448.85|_t|0~46{}{\H0.71x;\C3;\S ^-0.1;}|441.233333333333,450|)"
    R"(_.dimradius|(list a01 (list 476.3 455.2))|_t|0~46{}{\H0.71x;\C3;\S +0.2^;}|460.35,458.957142857143|)"
    R"(_.dimangular|(list a02 (list 474 452.9))|(list a03 (list 450 450))|_t|2%%d%%p20|489.45,452.63|)"
    R"(_.-insert|sh0_4|456.575,451.4375||||)"
    R"(_.-insert|sh0_8|456.575,448.5625|||0|)"
    R"(_.-insert|sh0_4|584.55,457.5|||0|)"
    R"(_.-insert|b|481.56,483.8|||0|)"
    R"(_.-insert|a1|465.341666666667,483.8|||0|)"
    R"(_.-insert|a2|465.341666666667,423.7|||0|)";

const char* const kViewB =
    R"(_.-layer|_s|Osnovnie||)"
    R"(_.line|700,250|700,265|717.533333333333,265||)"
    R"(_.line|700,265|695.4,260.4|695.4,250||)"
    R"(_.line|695.4,260.4|648,260.4|648,250||)"
    R"(_.line|648,260.4|642.075,260.4|610.4,260.4||)"
    R"(_.line|610.4,260.4|600,252.3||(setq a04 (entlast)) )"
    R"(_.line|600,252.3|600,250||)"
    R"(_.mirror|550,200|767.533333333333,315||600,250|700,250||)"
    R"(_.line|642.075,260.4|642.075,258.1|610.4,258.1|600,250||)"
    R"(_.line|610.4,260.4|610.4,258.1||)"
    R"(_.-layer|_s|Osevie||)"
    R"(_.line|595.4,250|722.133333333333,250||(setq a05 (entlast)) )"
    R"(_.-layer|_s|Vspomogatelnie||)"
    R"(_.spline|717.533333333333,265|712.933333333333,257.5|717.533333333333,250|)"
    R"(722.133333333333,242.5|717.533333333333,235||722.133333333333,269.6|722.133333333333,230.4|)"
    R"(_.-layer|_s|Razmery||)"
    R"(_.-dimstyle||Den_stil|)"
    R"(_.dimangular|(list a04 (list 610.4 260.4))|(list a05 (list 600 250))|_t|45%%d%%p20|625,264.285714285714|)"
    R"(_.dimlinear|610.4,260.4|610.4,239.6|_t|%%c1{}{\H0.71x;\C3;\S ^-0.003;}|587.5,250|)"
    R"(_.-layer|_s|Text||)"
    R"(_.-text|671.7,280.4|7|0|B (M10:1)|)"
    R"(_.-insert|b1|633.333333333333,283.333333333333|||0|)"
    R"(_.-insert|b2|575,225|||0|)"
    R"(_.-insert|sh0_4|656.360714285714,260.4|||0|)"
    R"(_.-insert|sh0_4|620.4,267.807407407407|||45|)";

const char* const kSectionAA =
    R"(_.-layer|_s|Vspomogatelnie||)"
    R"(_.circle|200,80|220.8,80|)"
    R"(_.-layer|_s|Osnovnie||)"
    R"(_.line|213.866666666667,90.4|182.32,90.4|180.24,86.24|186.133333333333,69.6|217.68,69.6|219.76,73.76|_c|)"
    R"(_.-layer|_s|Shtrichovka||)"
    R"(_.line|180.24,86.24|186.133333333333,69.6||(setq a06 (entlast)) )"
    R"(_.-layer|_s|Osevie||)"
    R"(_.line|223.8,80|176.2,80||)"
    R"(_.line|200,103.8|200,56.2||(setq a07 (entlast)) )"
    R"(_.-layer|_s|Razmery||)"
    R"(_.dimangular|(list a06 (list 180.24 86.24))|(list a07 (list 200 56.2))|_t|20%%d%%p1%%d|182.32,103.7|)"
    R"(_.dimlinear|182.32,90.4|180.24,86.24|_v|_t|0~19{}{\H0.71x;\C3;\S ^-0.05;}|168.84,80|)"
    R"(_.-layer|_s|Text||)"
    R"(_.-text|200,109.4|7|0|A-A (M20:1)|)";

const char* const kSectionBB =
    R"(_.-layer|_s|Osnovnie||)"
    R"(_.line|470,110|489,98.6|485.2,92.9|477.6,91|458.6,102.4||)"
    R"(_.-layer|_s|Vspomogatelnie||)"
    R"(_.spline|470,110|466.2,106.2|462.4,106.2|458.6,102.4||470,113.8|458.6,98.6|)"
    R"(_.-layer|_s|Shtrichovka||)"
    R"(_.line|470,110|489,98.6||(setq a08 (entlast)) )"
    R"(_.line|485.2,92.9|477.6,91||(setq a09 (entlast)) )"
    R"(_.-layer|_s|Razmery||)"
    R"(_.dimangular|(list a08 (list 470 110))|(list a09 (list 477.6 91))|_t|60%%d%%p1%%d|449.1,102.4|)"
    R"(_.dimaligned|489,98.6|485.2,92.9|_v|_t|0~19{}{\H0.71x;\C3;\S ^-0.05;}|485.2,81.5|)"
    R"(_.-layer|_s|Text||)"
    "_.-text|470,125.2|7|0|\u0411-\u0411 (M20:1)|"  // Cyrillic Б, Latin M
    R"(_.-insert|sh0_8|477.6,91|||20|)";

// Latin HRC with a Cyrillic з; Cyrillic У and А in "стальУ12А"; three
// leading blanks in the second requirement line.
const char* const kTexts =
    "_.-text|650,130|4.5|0|1. Биение диаметра 2,56 относительно диаметра|"
    "_.-text|650,120|4.5|0|   3h6 не более 0,01 мм.|"
    "_.-text|650,110|4.5|0|2. HRC\u0437 58..62.|"
    "_.-text|650,100|4.5|0|3. Не допускается замена материала на сталь\u042312\u0410.|"
    "_.-text|740,50|6|0|000.000-01|"
    "_.-text|87,585|6|180|000.000-01|"
    "_.-text|740,30|5|0|Сверло|"
    "_.-text|730,10|5|0|Сталь 9ХС|"
    "_.-text|658,65|4.5|0|1050-74|"
    "_.-text|803,30|4.5|0|0,120|";

// Every stage of the example drill, token for token, under both decimal
// separators: coordinates keep the point, dimension texts take the separator.
TEST(DrawingScript, ExampleDrillStagesUnderBothSeparators) {
  const char* const expected[kDrawingScriptStageCount] = {
      kMainOutline, kMainDimensions, kViewB, kSectionAA, kSectionBB, kTexts};
  const char* const names[kDrawingScriptStageCount] = {
      "main-view-outline", "main-view-dimensions", "view-b", "section-a-a", "section-b-b", "texts"};
  for (char sep : {',', '.'}) {
    SCOPED_TRACE(std::string("separator ") + sep);
    DrawingScriptStages stages;
    const std::string script = BuildDrawingScript(ExampleDrill(), NewDrillTexts(), sep, stages);
    std::string whole;
    for (std::size_t i = 0; i < kDrawingScriptStageCount; ++i) {
      SCOPED_TRACE(names[i]);
      EXPECT_STREQ(stages[i].name, names[i]);
      EXPECT_EQ(stages[i].begin, whole.size());
      whole += Cr(expected[i], sep);
      const std::size_t end = i + 1 < kDrawingScriptStageCount ? stages[i + 1].begin : script.size();
      EXPECT_EQ(script.substr(stages[i].begin, end - stages[i].begin), Cr(expected[i], sep));
    }
    EXPECT_EQ(script, whole);
    EXPECT_EQ(BuildDrawingScript(ExampleDrill(), NewDrillTexts(), sep), script);
  }
}

// The answer after the n-th occurrence (0-based) of a command piece, up to
// the command's `count` answers.
std::vector<std::string> Answers(const std::string& script, const std::string& command, int n,
                                 int count) {
  std::size_t at = 0;
  for (int i = 0; i <= n; ++i) {
    at = script.find(command + "\r", i == 0 ? 0 : at + 1);
    if (at == std::string::npos) return {};
  }
  at += command.size() + 1;
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    const std::size_t end = script.find('\r', at);
    out.push_back(script.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

std::string DimText(const Sizes& s, const std::string& command, int n, int textAnswer,
                    char sep = ',') {
  return Answers(BuildDrawingScript(s, NewDrillTexts(), sep), command, n, textAnswer + 1)
      .at(static_cast<std::size_t>(textAnswer));
}

// р3 is written rounded, halves to the even whole number; р2 keeps its decimals.
TEST(DrawingScript, LengthTextsRoundР3HalfToEven) {
  struct Case {
    double р3;
    const char* text;
  };
  for (const Case c : {Case{5.26, "5"}, Case{4.5, "4"}, Case{5.5, "6"}, Case{0.5, "0"},
                       Case{2.5000001, "3"}}) {
    Sizes s = ExampleDrill();
    s.р3 = c.р3;
    EXPECT_EQ(DimText(s, "_.dimlinear", 0, 3), std::string(c.text) + R"({}{\H0.71x;\C3;\S +0.5^;})")
        << c.р3;
  }
  Sizes s = ExampleDrill();
  s.р2 = 10.25;
  EXPECT_EQ(DimText(s, "_.dimlinear", 4, 3), R"(10,25{}{\H0.71x;\C3;\S +0.5^;})");
}

// A fractional size: "." in coordinates, the separator inside dimension texts.
TEST(DrawingScript, FractionalSizesInTextsAndCoordinates) {
  Sizes s = ExampleDrill();
  s.р5 = 2.56;
  s.р1 = 1.5;
  for (char sep : {',', '.'}) {
    const std::string script = BuildDrawingScript(s, NewDrillTexts(), sep);
    const std::string p = std::string(1, sep);
    // Shank diameter (main view) and the diameter of view B.
    EXPECT_EQ(Answers(script, "_.dimlinear", 3, 4)[3], "%%c2" + p + "56h6");
    EXPECT_EQ(Answers(script, "_.dimlinear", 3, 4)[0], "597.7,456.4");
    EXPECT_EQ(Answers(script, "_.dimlinear", 6, 4)[3],
              "%%c1" + p + R"(5{}{\H0.71x;\C3;\S ^-0.003;})");
    // Caption of view B: Y0 + M·(HB + 2·р1) = 250 + 10·(0.82 + 3).
    EXPECT_EQ(Answers(script, "_.-text", 0, 1)[0], "671.7,288.2");
  }
}

// Repeating fractions take 15 significant digits, negative coordinates a
// leading minus, and a zero-length line is still sent.
TEST(DrawingScript, NumberTextsOfCoordinates) {
  Sizes s = ExampleDrill();
  s.р4 = 200;   // left end face at 600 - 1000
  s.р3 = s.р2;  // PM9 on PM7, both at 600 + 5·(10 - 200)
  s.р7 = 1;
  const std::string script = BuildDrawingScript(s, NewDrillTexts());
  EXPECT_EQ(Answers(script, "_.line", 3, 3),
            (std::vector<std::string>{"-350,455.2", "-350,455.2", ""}));
  // The line after the mirror, from the left end face at Y0 + M·р7/6.
  EXPECT_EQ(Answers(script, "_.line", 8, 1)[0], "-400,450.833333333333");
  EXPECT_EQ(script.find('\n'), std::string::npos);
  EXPECT_EQ(script.find("E-"), std::string::npos);
}

// Section A-A with р5/2 < р6 (negative radius) and section Б-Б with р14 = 0:
// the same commands, the formulas unchanged.
TEST(DrawingScript, DegenerateSectionsAreStillSent) {
  Sizes s = ExampleDrill();
  s.р5 = 0.5;  // RA = 2·(2.5 - 4.6) = -4.2
  s.р14 = 0;
  const std::string script = BuildDrawingScript(s, NewDrillTexts());
  EXPECT_EQ(Answers(script, "_.circle", 0, 2), (std::vector<std::string>{"200,80", "195.8,80"}));
  // The outline of section Б-Б is the 24th line command of the script.
  EXPECT_EQ(Answers(script, "_.line", 23, 5),
            (std::vector<std::string>{"470,110", "470,110", "470,110", "470,110", "470,110"}));
  EXPECT_EQ(Answers(script, "_.-insert", 10, 4),
            (std::vector<std::string>{"sh0_8", "470,110", "", ""}));
}

// The part texts enter unchanged: no trimming, an empty field still writes
// its whole command.
TEST(DrawingScript, PartTextsAsTheyStand) {
  PartTexts t = NewDrillTexts();
  t.наименование_детали = "  Сверло №2 \"спец\" ";
  t.код_материала = "";
  const std::string script = BuildDrawingScript(ExampleDrill(), t);
  EXPECT_NE(script.find(Cr("_.-text|740,30|5|0|  Сверло №2 \"спец\" |_.-text|730,10|")),
            std::string::npos);
  EXPECT_NE(script.find(Cr("_.-text|658,65|4.5|0||_.-text|803,30|4.5|0|0,120|")),
            std::string::npos);
}

// The whole script of the drill designed from diameter 2,5 and depth 14, as a
// new drill gets it.
TEST(DrawingScript, WholeScriptOfADesignedDrill) {
  DrawingScriptStages stages;
  const std::string script =
      BuildDrawingScript(CalculateSizes(2.5, 14), NewDrillTexts(), ',', stages);
  const char* const begins[kDrawingScriptStageCount] = {
      "_.-layer\r_s\rOsnovnie\r\r_.line\r600,450\r",
      "_.-layer\r_s\rRazmery\r\r_.-dimstyle\r\rDen_stil\r",
      "_.-layer\r_s\rOsnovnie\r\r",
      "_.-layer\r_s\rVspomogatelnie\r\r",
      "_.-layer\r_s\rOsnovnie\r\r",
      "_.-text\r650,130\r4.5\r0\r1. Биение"};
  EXPECT_EQ(stages[0].begin, 0u);
  for (std::size_t i = 0; i < kDrawingScriptStageCount; ++i) {
    if (i > 0) {
      EXPECT_LT(stages[i - 1].begin, stages[i].begin);
    }
    EXPECT_EQ(script.compare(stages[i].begin, std::string(begins[i]).size(), begins[i]), 0)
        << stages[i].name;
  }
  // Section A-A ends with its caption.
  EXPECT_EQ(script.rfind("A-A (M20:1)\r", stages[4].begin) + 12, stages[4].begin);
  EXPECT_EQ(script.find('\n'), std::string::npos);
  const std::string tail = "_.-text\r803,30\r4.5\r0\r0,120\r";
  ASSERT_GE(script.size(), tail.size());
  EXPECT_EQ(script.substr(script.size() - tail.size()), tail);
  EXPECT_EQ(BuildDrawingScript(CalculateSizes(2.5, 14), NewDrillTexts()), script);
  // Handles a01 … a09, each set once, in order.
  std::size_t at = 0;
  for (int h = 1; h <= 9; ++h) {
    const std::string piece = "(setq a0" + std::to_string(h) + " (entlast)) ";
    const std::size_t found = script.find(piece);
    ASSERT_NE(found, std::string::npos) << piece;
    EXPECT_GT(found, at);
    EXPECT_EQ(script.find(piece, found + 1), std::string::npos);
    at = found;
  }
}

// The scripts of drills across the whole range, with either separator, stay
// exactly the bytes they were when the layout was fixed.
TEST(DrawingScript, ScriptsAcrossTheRangeKeepTheirBytes) {
  test::NamedScripts scripts;
  for (const test::SweepDrill& d : test::SweepDrills())
    for (char sep : {',', '.'})
      scripts.emplace_back(d.name() + " separator " + sep,
                           BuildDrawingScript(CalculateSizes(d.diameter, d.depth), NewDrillTexts(), sep));
  test::ExpectGoldenScripts("classic.scripts", scripts);
}

// A part text that could end the CAD program's answer early, or that is not
// UTF-8, is refused with a message naming the field; nothing is built.
TEST(PartTextCheck, RefusesControlCharactersAndBadUtf8) {
  struct Case {
    std::string PartTexts::*field;
    const char* column;
    std::string value;
  };
  const std::vector<Case> cases = {
      {&PartTexts::обозначение_детали, "обозначение_детали", "000.000-01\r_.erase\rall\r\r"},
      {&PartTexts::наименование_детали, "наименование_детали", "Свер\nло"},
      {&PartTexts::наименование_и_марка_материала, "наименование_и_марка_материала", "Сталь\t9ХС"},
      {&PartTexts::код_материала, "код_материала", std::string("1050\0-74", 8)},
      {&PartTexts::масса_детали, "масса_детали", "0,120\x7F"},
      {&PartTexts::масса_детали, "масса_детали", "0,120\u0085"},  // C1 next line
      {&PartTexts::код_материала, "код_материала", "\xD0"},        // cut sequence
      {&PartTexts::код_материала, "код_материала", "\xC0\xAF"},    // overlong "/"
      {&PartTexts::код_материала, "код_материала", "\xED\xA0\x80"},  // surrogate
      {&PartTexts::код_материала, "код_материала", "\xF4\x90\x80\x80"},  // past U+10FFFF
  };
  for (const Case& c : cases) {
    PartTexts t = NewDrillTexts();
    t.*c.field = c.value;
    try {
      BuildDrawingScript(ExampleDrill(), t);
      ADD_FAILURE() << "accepted " << c.column;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("«") + c.column + "»"), std::string::npos)
          << e.what();
    }
    EXPECT_THROW(CheckPartTexts(t), std::invalid_argument) << c.column;
  }
  PartTexts fine = NewDrillTexts();
  fine.наименование_детали = "Сверло № 5 «ГОСТ» — 😀";
  EXPECT_NO_THROW(CheckPartTexts(fine));
}

TEST(PartTextCheck, MessageSaysWhichCharacter) {
  PartTexts t = NewDrillTexts();
  t.масса_детали = "0,1\r20";
  try {
    CheckPartTexts(t);
    FAIL();
  } catch (const std::invalid_argument& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("U+000D"), std::string::npos) << m;
    EXPECT_NE(m.find("символ 4"), std::string::npos) << m;
    EXPECT_NE(m.find("масса детали"), std::string::npos) << m;
  }
}

}  // namespace
}  // namespace virdal
