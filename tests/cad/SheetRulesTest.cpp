// The sheet check's rules on what the views draw: outlines closed and not
// crossing themselves, dimensions that measure what their texts say at their
// view's scale, sections hatched; on small scripts made for each rule and on
// the classic drawing of the 2,5 × 14 drill.

#include "tests/cad/CadTestSupport.h"
#include "cad/SheetCheck.h"
#include "drawing/SheetContract.h"
#include "cad/StagedRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace virdal::cad::test {
namespace {

// Types small drawing scripts, runs them on a template drawing and compares what the sheet check
// reports with the expected counts and wording. Check does this for pieces given by name: it joins
// them into one script, turns the entities each piece drew into a part and keeps the drawing,
// parts and report together. The tests of section marks then add cuts to those parts and run the
// mark rule again, because Check leaves the cuts empty. The test of the classic drawing builds its
// parts itself from the program's own stages. Pieces are joined as text, so a layer set by one
// stays current for the next.
std::string P(double x, double y) {
  char buf[64];
  // Writes six decimals whatever the value, so 172.44 becomes "172.440000". The angular dimension
  // below counts on that width to find the comma.
  std::snprintf(buf, sizeof buf, "%.6f,%.6f", x, y);
  return buf;
}

// Parts typed as scripts: each a view of that name made by its piece.
struct Checked {
  // The parts mark out stretches of this drawing's entities, so they mean something only together
  // with it.
  Drawing d = MakeTemplate();
  std::vector<SheetPart> parts;
  // Made before a test can add cuts to the parts, so it says nothing of cuts added later.
  SheetReport report;
  std::size_t count(Rule r) const {
    return static_cast<std::size_t>(std::count_if(report.violations.begin(), report.violations.end(),
                                                  [&](const Violation& v) { return v.rule == r; }));
  }
};
Checked Check(const std::vector<std::pair<std::string, std::string>>& pieces) {
  Checked c;
  std::string script;
  std::vector<ScriptStage> stages;
  for (const auto& [name, piece] : pieces) {
    // Taken before the piece is appended, so the stage begins at the piece's first character. The
    // offset counts typed text, not the piece as written in the test.
    stages.push_back({name, script.size()});
    script += Typed(piece);
  }
  const StagedRun run = RunScriptInStages(c.d, script, stages);
  // A message from the run fails the test but does not stop it, so a script that went wrong cannot
  // pass for a drawing without violations.
  for (const Message& m : run.messages) ADD_FAILURE() << m.text;
  for (const StageEntities& s : run.stages)
    if (!s.name.empty()) {
      // Every piece counts as a view. The section flag starts false and is set on the next line,
      // and the list of cuts stays empty.
      c.parts.push_back({s.name, s.first, s.end, true, false, 0, {}});
      // Searching backwards from position 0 can match only at the very start, so this asks whether
      // the name begins with the word: true for «сечение A-A», false for «главный вид».
      c.parts.back().section = s.name.rfind("сечение", 0) == 0;
    }
  c.report = CheckSheetDrawing(c.d, c.parts);
  return c;
}

// Has to stay above kRectangle, which is built from it: constants at namespace scope in one file
// are initialised in the order they are written.
const std::string kOutline = "_.-layer⏎_s⏎Osnovnie⏎⏎";
// A 100 × 50 rectangle of four lines on the sheet at (100, 100).
const std::string kRectangle = kOutline + "_.line⏎100,100⏎200,100⏎200,150⏎100,150⏎_c⏎";
// The caption gives its view the scale 10:1. It switches the current layer to Text, so outline
// lines typed after it would need kOutline again.
const std::string kCaption10 = "_.-layer⏎_s⏎Text⏎⏎_.-text⏎120,170⏎5⏎0⏎B (10:1)⏎";

TEST(SheetRules, OutlinesClosedAndUncrossed) {
  struct Case {
    const char* name;
    std::string outline;
    // Open counts loose ends, not gaps: the gap of 0,5 mm leaves two. The line poking past another
    // leaves one, its end 0,1 mm beyond the line it crosses, and so counts once under each rule.
    std::size_t open, crossings;
    // A piece of the report, cut off at "#" where an entity's number would follow, so the cases
    // don't depend on numbering.
    const char* says;
  };
  // The arc of the second case has its centre at (190, 110) and radius 10, so its middle point is
  // (197.071068, 102.928932) and its ends meet the lines at (190, 100) and (200, 110). In the
  // figure eight the two diagonals of the 100 × 50 box meet at its centre, hence (150; 125).
  const std::vector<Case> cases = {
      {"a closed rectangle", kRectangle, 0, 0, ""},
      {"a rectangle with an arc for a corner, ends meeting",
       kOutline + "_.line⏎100,100⏎190,100⏎⏎_.arc⏎190,100⏎" + P(190 + 10 * std::sin(M_PI / 4), 110 - 10 * std::cos(M_PI / 4)) +
           "⏎200,110⏎_.line⏎200,110⏎200,150⏎100,150⏎100,100⏎⏎",
       0, 0, ""},
      {"a closed polyline", kOutline + "_.pline⏎100,100⏎200,100⏎200,150⏎_c⏎", 0, 0, ""},
      {"a gap of 0,5 mm", kOutline + "_.line⏎100,100⏎200,100⏎200,150⏎100,150⏎100,100.5⏎⏎", 2, 0,
       "грубое: контур не замкнут — вид: отрезок (слой Osnovnie) #"},
      {"a gap within 0,05 mm", kOutline + "_.line⏎100,100⏎200,100⏎200,150⏎100,150⏎100,100.04⏎⏎", 0, 0, ""},
      {"a bow-tie", kOutline + "_.line⏎100,100⏎200,150⏎200,100⏎100,150⏎_c⏎", 0, 1,
       "грубое: контур пересекает себя — вид: отрезок (слой Osnovnie) #"},
      {"a figure eight in one polyline", kOutline + "_.pline⏎100,100⏎200,150⏎200,100⏎100,150⏎_c⏎", 0, 1,
       "сама с собой у точки (150; 125)"},
      {"a line ending on another (a T) is neither open nor crossing", kRectangle + "_.line⏎150,100⏎150,150⏎⏎", 0, 0,
       ""},
      {"a line poking 0,1 mm past another", kRectangle + "_.line⏎150,100⏎150,150.1⏎⏎", 1, 1, "в 0,1 мм от контура"},
      {"a break line closes the outline",
       kOutline + "_.line⏎100,150⏎100,100⏎200,100⏎⏎_.-layer⏎_s⏎Vspomogatelnie⏎⏎_.spline⏎200,100⏎180,125⏎100,150⏎⏎⏎⏎",
       0, 0, ""},
      {"lines on other layers are no outline",
       kRectangle + "_.-layer⏎_s⏎Osevie⏎⏎_.line⏎90,125⏎210,125⏎⏎_.-layer⏎_s⏎Shtrichovka⏎⏎_.line⏎100,100⏎150,125⏎⏎",
       0, 0, ""},
  };
  for (const Case& c : cases) {
    const Checked r = Check({{"вид", c.outline}});
    EXPECT_EQ(r.count(Rule::OutlineOpen), c.open) << c.name << "\n" << r.report.text();
    EXPECT_EQ(r.count(Rule::OutlineCrosses), c.crossings) << c.name << "\n" << r.report.text();
    EXPECT_NE(r.report.text().find(c.says), std::string::npos) << c.name << "\n" << r.report.text();
    // Holds for the whole report, so a violation of another rule must be gross too.
    EXPECT_EQ(r.report.gross(), r.report.violations.size()) << c.name;
  }
}

TEST(SheetRules, DimensionsMeasureTheirTextsAtTheViewsScale) {
  // The rectangle's bottom edge is 100 mm on the sheet: 10 mm of the part at 10:1.
  auto linear = [](const std::string& text) {
    return "_.-layer⏎_s⏎Razmery⏎⏎_.dimlinear⏎100,100⏎200,100⏎_t⏎" + text + "⏎150,90⏎";
  };
  // Lines from (100,100): one along the bottom, one at 36,4°.
  const std::string lines = kOutline + "_.line⏎100,100⏎200,100⏎⏎(setq e1 (entlast)) _.line⏎100,100⏎" +
                            P(100 + 100 * std::cos(36.4 * M_PI / 180), 100 + 100 * std::sin(36.4 * M_PI / 180)) +
                            "⏎⏎(setq e2 (entlast)) ";
  // Each line is picked by its entity and a point 90 mm along it, which is why the script keeps
  // them as e1 and e2. The arc goes through (160, 120), seen from the corner at about 18,4° and so
  // between the lines: the angle measured is 36,4° and not its supplement. Inside a Lisp list the
  // coordinates need a space, and the comma P writes after "172.440000"-like numbers is at index
  // 10.
  auto angular = [&](const std::string& text) {
    return lines + "_.-layer⏎_s⏎Razmery⏎⏎_.dimangular⏎(list e1 (list 190 100))⏎(list e2 (list " +
           P(100 + 90 * std::cos(36.4 * M_PI / 180), 100 + 90 * std::sin(36.4 * M_PI / 180)).replace(10, 1, " ") +
           "))⏎_t⏎" + text + "⏎" + P(160, 120) + "⏎";
  };
  struct Case {
    const char* name;
    std::string view;
    std::size_t wrong;
    const char* says;
  };
  // The drawn 100 mm stand for 10 mm at 10:1, 250 mm at 1:2,5 and 20 mm at the title block's 5:1.
  // A text of 10,04 is 0,04 off and passes, 10,06 is 0,06 off and fails. For angles 36°30′ is
  // 36,5°, 0,1° off, while 36,7° is 0,3° off.
  const std::vector<Case> cases = {
      {"Ø10 at 10:1", kRectangle + linear("%%c10{}{\\H0.71x;\\C3;\\S ^-0.1;}") + kCaption10, 0, ""},
      {"10,04 is within 0,05 mm", kRectangle + linear("10,04") + kCaption10, 0, ""},
      {"Ø9 is not", kRectangle + linear("%%c9h6") + kCaption10, 1,
       "грубое: размер не по чертежу — вид: размер «Ø9h6» #"},
      {"the drawn value and the text named", kRectangle + linear("10,06") + kCaption10, 1,
       ": начерчено 10 мм при масштабе 10:1, в тексте 10,06 мм"},
      {"at 1:2,5 the edge is 250 mm",
       kRectangle + linear("250") + "_.-layer⏎_s⏎Text⏎⏎_.-text⏎120,170⏎5⏎0⏎B (1:2,5)⏎", 0, ""},
      {"the classic caption (M10:1)", kRectangle + linear("10") + "_.-layer⏎_s⏎Text⏎⏎_.-text⏎120,170⏎5⏎0⏎B (M10:1)⏎", 0,
       ""},
      {"a text that is no number is not checked", kRectangle + linear("Б") + kCaption10, 0, ""},
      {"the measured value is not checked", kRectangle + linear("<>h6") + kCaption10, 0, ""},
      {"no caption: the title block's «5:1»", kRectangle + linear("20"), 0, ""},
      {"36,4° drawn, 45° written", angular("45%%d%%p20'"), 1, "начерчено 36,4°, в тексте 45°"},
      {"36,4° within 0,2° of 36°30′", angular("36%%d30'"), 0, ""},
      {"36,4° not within 0,2° of 36,7°", angular("36,7%%d"), 1, "в тексте 36,7°"},
  };
  for (const Case& c : cases) {
    const Checked r = Check({{"вид", c.view}});
    // Counts this rule alone: the two lines of the angular cases don't close, so the report may
    // hold outline violations as well.
    EXPECT_EQ(r.count(Rule::DimensionDisagrees), c.wrong) << c.name << "\n" << r.report.text();
    EXPECT_NE(r.report.text().find(c.says), std::string::npos) << c.name << "\n" << r.report.text();
  }
}

// The value is the number the text begins with, after an optional diameter or radius sign, with a
// comma or a point for decimals. Minutes directly after the degrees are added, so 1°30′ is 1 +
// 30/60 = 1,5, but minutes after ± are a tolerance and 2°±20′ stays 2. Fits, deviations and a
// chamfer's angle are left out, and «h6» has no value although it contains a digit.
TEST(SheetRules, DimensionTextValues) {
  const std::vector<std::pair<std::string, std::optional<double>>> cases = {
      {"%%c2,5", 2.5},
      {"%%c2,5{}{\\H0.71x;\\C3;\\S ^-0.003;}", 2.5},
      {"Ø7.5h6", 7.5},
      {"2%%d%%p20'", 2},
      {"2°±20′", 2},
      {"1°30′", 1.5},
      {"R1,29", 1.29},
      {"R1,29 +0.2", 1.29},
      {"5,19", 5.19},
      {"15{}{\\H0.71x;\\C3;\\S +0.5^;}", 15},
      {"84h14", 84},
      {"1,29x45%%d", 1.29},
      {"<>", std::nullopt},
      {"", std::nullopt},
      {"Б", std::nullopt},
      {"h6", std::nullopt},
  };
  for (const auto& [text, value] : cases) {
    const std::optional<double> got = DimensionTextValue(text);
    // Stops the test on a mismatch, since the next line reads the value of got, which must not be
    // done on an empty optional.
    ASSERT_EQ(got.has_value(), value.has_value()) << text;
    if (value) EXPECT_NEAR(*got, *value, 1e-12) << text;
  }
}

TEST(SheetRules, SectionsAreHatched) {
  // The hatch takes the last entity as its boundary (_l), so it must follow directly after a
  // closed outline drawn as one entity. That is why the section is a polyline: after kRectangle
  // the last entity would be a single line.
  const std::string hatch = "_.-layer⏎_s⏎Shtrichovka⏎⏎_.-hatch⏎_p⏎ANSI31⏎1⏎0⏎_s⏎_l⏎⏎⏎";
  const std::string section = kOutline + "_.pline⏎100,100⏎200,100⏎200,150⏎_c⏎";
  const Checked bare = Check({{"главный вид", kRectangle}, {"сечение A-A", section}});
  EXPECT_EQ(bare.count(Rule::SectionUnhatched), 1u) << bare.report.text();
  // Compares the whole report, which also shows that the unhatched main view is not blamed.
  EXPECT_EQ(bare.report.text(), "грубое: сечение без штриховки — сечение A-A\n");
  const Checked hatched = Check({{"главный вид", kRectangle}, {"сечение A-A", section + hatch}});
  EXPECT_EQ(hatched.report.violations.size(), 0u) << hatched.report.text();
}

// The classic drawing of the 2,5 × 14 drill, staged as the program stages it:
// what the check now finds on it is what is wrong with that drawing.
TEST(SheetRules, FindTheClassicDrawingsFaults) {
  DrawingScriptStages stages;
  const std::string script = BuildDrawingScript(RealSizes(), NewDrillTexts(), ',', stages);
  std::vector<ScriptStage> cadStages;
  // The offsets belong to this very script, so it must be run unchanged.
  for (const DrawingScriptStage& s : stages) cadStages.push_back({s.name, s.begin});
  Drawing d = MakeTemplate();
  const StagedRun run = RunScriptInStages(d, script, cadStages);
  std::vector<SheetPart> parts;
  for (const StageEntities& s : run.stages) {
    sheet::Stage stage{};
    ASSERT_TRUE(sheet::StageOf(s.name, stage)) << s.name;
    const sheet::StageInfo& info = sheet::InfoOf(stage);
    // Neighbouring stages of one part are merged by moving the part's end. Only the last part is
    // compared, so stages of a part have to follow one another or it would appear twice.
    if (!parts.empty() && parts.back().name == info.part) parts.back().end = s.end;
    else
      parts.push_back({std::string(info.part), s.first, s.end, info.view, info.section, 0, {}});
    // The stage's enum value serves as the index, which requires the builder to list its stages in
    // the order of the enum, with none left out.
    const DrawingScriptStage& built = stages[static_cast<std::size_t>(stage)];
    if (built.marksCut) {
      const bool a = built.cut.section == sheet::Stage::SectionAA;
      // The cut is stored with the view that carries the marks, not with the section it names. The
      // two points give the cutting line on which the marks are expected.
      parts.back().cuts.push_back({std::string(sheet::InfoOf(built.cut.section).part),
                                   a ? std::vector<std::string>{"a1", "a2"} : std::vector<std::string>{"b1", "b2"},
                                   {built.cut.ax, built.cut.ay},
                                   {built.cut.bx, built.cut.by}});
    }
  }
  // The indices count parts after merging, not stages, so they shift if a part is added or moved.
  EXPECT_DOUBLE_EQ(PartScale(d, parts, 0), 5);   // the title block's «5:1»
  EXPECT_DOUBLE_EQ(PartScale(d, parts, 1), 10);  // «B (M10:1)»
  EXPECT_DOUBLE_EQ(PartScale(d, parts, 3), 20);  // «Б-Б (M20:1)»
  const SheetReport report = CheckSheetDrawing(d, parts);
  const std::string text = report.text();
  for (const char* fault : {
           "размер не по чертежу — вид B: размер «45°±20» #",  // the lines meet at 36,4°
           "начерчено 36,4°, в тексте 45°",
           "размер не по чертежу — вид B: размер «Ø2,5 -0.003»",  // р5 − 2·р6 drawn
           "размер не по чертежу — сечение Б-Б: размер «60°±1°»",
           "сечение без штриховки — сечение A-A",
           "сечение без штриховки — сечение Б-Б",
           "контур не замкнут — главный вид",
       })
    EXPECT_NE(text.find(fault), std::string::npos) << fault << " not in\n" << text;
  EXPECT_EQ(report.gross(), report.violations.size());
  // Its marks A stand at 7/12 of the blade as drawn (14,74 mm), not where
  // the model cuts it (7/12 of the written 15): 0,76 mm away at 5:1. Its
  // marks Б stand upright on a line parallel to the plane of Б-Б (45° here,
  // square to the lip at р10/2), 8,84 mm of the sheet off it at 10:1.
  EXPECT_EQ(std::count_if(report.violations.begin(), report.violations.end(),
                          [](const Violation& v) { return v.rule == Rule::SectionMarkAway; }),
            4)
      << text;
  EXPECT_NE(text.find("знак сечения не на месте — главный вид: знак «a1» #"), std::string::npos) << text;
  // The blade is 15 − 14,74 = 0,26 mm short, and 0,26 · 7/12 · 5 ≈ 0,76 mm on the sheet.
  EXPECT_NE(text.find(" в 0,76 мм от места, которое показывает сечение A-A"), std::string::npos) << text;
  for (const char* mark : {"«b1»", "«b2»"}) {
    const std::size_t at = text.find(std::string("знак сечения не на месте — вид B: знак ") + mark + " #");
    // Must stop here: substr would throw if the position were npos.
    ASSERT_NE(at, std::string::npos) << mark << " not in\n" << text;
    // Cuts out this mark's own line, so the other mark's violation cannot satisfy the check below.
    const std::string line = text.substr(at, text.find('\n', at) - at);
    EXPECT_NE(line.find(" в 8,84 мм от места, которое показывает сечение Б-Б, и повёрнут на 45° к его линии"),
              std::string::npos)
        << line;
  }
}

// Marks on a slanted cutting line (as view B's Б-Б plane): on it and
// turned along it, beside it, turned across it, or turned only a little.
TEST(SheetRules, SectionMarksOnASlantedLineStandOnItTurnedAlongIt) {
  // The line through (150, 125) at 30° to the x axis; the marks' strokes are
  // upright at rotation 0, so along the line at −60° (or 120°).
  const double c = std::cos(30 * 3.14159265358979323846 / 180), s = std::sin(30 * 3.14159265358979323846 / 180);
  // A point t mm along the line from (150, 125) and off mm to its left. For example, t = 70 and
  // off = 0 give about (210.62, 160).
  auto on = [&](double t, double off) { return P(150 + t * c - off * s, 125 + t * s + off * c); };
  // Only b1 is moved off the line; b2 stays on it, 70 mm to the other side. The first of the three
  // ⏎ ends the point, the other two accept the default scales, and the rotation follows.
  auto marks = [&](double off, const char* turn1, const char* turn2) {
    return "_.-layer⏎_s⏎Text⏎⏎_.-insert⏎b1⏎" + on(70, off) + "⏎⏎⏎" + turn1 + "⏎_.-insert⏎b2⏎" + on(-70, 0) +
           "⏎⏎⏎" + turn2 + "⏎";
  };
  // A stroke at rotation r points to 90° + r, so −60 gives 30° and 120 gives 210°, the same line.
  // The rule lets 0,4 mm and 2,5° pass; upright is 90 − 30 = 60° off, and −70 gives 20°, which is
  // 10° off.
  struct Case {
    const char* name;
    std::string piece;
    std::size_t away;
    const char* says;
  } cases[] = {
      {"on it, turned along", marks(0, "-60", "120"), 0, ""},
      {"a little turned", marks(0.4, "-62.5", "-58"), 0, ""},
      {"off by 2 mm", marks(2, "-60", "-60"), 1, "знак «b1» #"},
      {"upright", marks(0, "0", "-60"), 1, "повёрнут на 60° к линии места, которое показывает сечение Б-Б"},
      {"off and turned", marks(-1.5, "-70", "-60"), 1,
       " в 1,5 мм от места, которое показывает сечение Б-Б, и повёрнут на 10° к его линии"},
  };
  for (const Case& k : cases) {
    Checked ch = Check({{"вид B", kRectangle + k.piece}});
    // The second point is just 1 mm from the first and gives the direction. The marks stand 70 mm
    // away and still count as on the cut, so the line is taken as running on beyond its points.
    ch.parts.front().cuts.push_back({"сечение Б-Б", {"b1", "b2"}, {150, 125}, {150 + c, 125 + s}});
    const std::vector<Violation> v = SectionMarkViolations(ch.d, ch.parts);
    EXPECT_EQ(v.size(), k.away) << k.name;
    for (const Violation& x : v) {
      EXPECT_NE(x.text.find(k.says), std::string::npos) << k.name << ": " << x.text;
      // The message must begin with b1, so a case also fails if b2, turned rightly in each of
      // them, is blamed.
      EXPECT_EQ(x.text.rfind("знак сечения не на месте — вид B: знак «b1»", 0), 0u) << k.name << ": " << x.text;
      EXPECT_EQ(x.rule, Rule::SectionMarkAway);
    }
  }
}

// A section's marks away from the place its view cuts, or missing.
TEST(SheetRules, SectionMarksStandAtTheirCut) {
  // The second mark is 0,4 mm aside, which the cut at 150 tolerates. With the cut at 153 the marks
  // are 3 and 2,6 mm away, so both are reported.
  const std::string marks = "_.-layer⏎_s⏎Razmery⏎⏎_.-insert⏎a1⏎150,170⏎⏎⏎0⏎_.-insert⏎a2⏎150.4,80⏎⏎⏎0⏎";
  struct Case {
    const char* name;
    double cutX;
    std::string piece;
    std::size_t away;
    const char* says;
  } cases[] = {
      {"on the cut", 150, kRectangle + marks, 0, ""},
      {"beside it", 153, kRectangle + marks, 2, "знак «a1» #"},
      {"one missing", 150, kRectangle + "_.-layer⏎_s⏎Razmery⏎⏎_.-insert⏎a1⏎150,170⏎⏎⏎0⏎", 1,
       "нет знака «a2» у места, которое показывает сечение A-A"},
  };
  for (const Case& c : cases) {
    Checked k = Check({{"главный вид", c.piece}});
    // Two points with the same x make an upright cutting line, which marks at rotation 0 lie
    // along, so only their distance or absence can be reported here.
    k.parts.front().cuts.push_back({"сечение A-A", {"a1", "a2"}, {c.cutX, 100}, {c.cutX, 101}});
    const std::vector<Violation> v = SectionMarkViolations(k.d, k.parts);
    EXPECT_EQ(v.size(), c.away) << c.name;
    // Calling front on an empty list is undefined. Where two marks are away, only the first
    // violation's wording is checked.
    if (!v.empty()) {
      EXPECT_NE(v.front().text.find(c.says), std::string::npos) << c.name << ": " << v.front().text;
      EXPECT_EQ(v.front().severity, Severity::Gross);
    }
  }
}

}  // namespace
}  // namespace virdal::cad::test
