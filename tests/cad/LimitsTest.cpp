// What a hand-made script can make the engine build is bounded: AutoLISP
// values, spline fit points, entities and layers are refused beyond their
// limits with the command line's message, and the script goes on.

#include "tests/cad/CadTestSupport.h"
#include "cad/Limits.h"

#include <algorithm>

namespace virdal::cad::test {
namespace {

bool Has(const std::vector<Message>& messages, const std::string& part) {
  return std::any_of(messages.begin(), messages.end(),
                     [&](const Message& m) { return m.text.find(part) != std::string::npos; });
}

// A list of eight copies of the last, again and again: without a limit its
// size grows eightfold an expression (4 GB from a script of 455 bytes).
std::string ListBomb() {
  std::string s = "(setq a (list 1 1 1 1 1 1 1 1)) ";
  for (int i = 0; i < 12; ++i) s += "(setq a (list a a a a a a a a)) ";
  return s;
}

TEST(Limits, AutolispRefusesWhatWouldGrowWithoutBound) {
  const std::string tooMuch = "выражение AutoLISP строит больше 4 МБ данных.";
  std::string deep = "(setq a 1) ";
  for (int i = 0; i < 70; ++i) deep += "(setq a (list a)) ";
  std::string manyVariables = ListBomb();
  for (int i = 0; i < 100; ++i) manyVariables += "(setq b" + std::to_string(i) + " a) ";
  std::string longList = "(setq a (list ";
  for (int i = 0; i < 300000; ++i) longList += "1 ";
  longList += ")) ";
  struct Case {
    const char* name;
    std::string script;
    std::string message;
  } cases[] = {
      {"list bomb", ListBomb(), "ответ «(setq a (list a a a a a a a a))» не принят: " + tooMuch},
      {"nesting", deep, "не принят: в значении AutoLISP больше 64 вложенных списков."},
      {"variables", manyVariables, "не принят: переменные AutoLISP заняли бы больше 16 МБ."},
      {"long expression", longList, "не принят: " + tooMuch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // AutoLISP still works after the refusal.
    RunResult r = RunTyped(c.script + "(setq p (list 3 4)) _.line⏎0,0⏎!p⏎⏎");
    EXPECT_TRUE(Has(r.messages, c.message)) << (r.messages.empty() ? "" : r.messages[0].text);
    ASSERT_EQ(r.d.entities.size(), r.d.templateEntities + 1);
    EXPECT_EQ(std::get<Line>(r.d.entities.back().shape).b, (Point{3, 4}));
  }
}

TEST(Limits, ARefusedExpressionAtAPromptGetsThePromptAgain) {
  std::string huge = "(list";
  for (int i = 0; i < 300000; ++i) huge += " 1";
  huge += ")";
  RunResult r = RunTyped("_.line⏎" + huge + "⏎1,1⏎2,2⏎⏎");
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, "Команда LINE: ответ «" + huge.substr(0, 80) +
                                    "…» не принят: выражение AutoLISP строит больше 4 МБ данных.");
  ASSERT_EQ(r.d.entities.size(), r.d.templateEntities + 1);
  const Line& l = std::get<Line>(r.d.entities.back().shape);
  EXPECT_EQ(l.a, (Point{1, 1}));
  EXPECT_EQ(l.b, (Point{2, 2}));
}

TEST(Limits, ASplineTakesAThousandFitPoints) {
  std::string script = "_.spline⏎";
  for (size_t i = 0; i <= limits::kMaxSplineFitPoints; ++i)
    script += std::to_string(i) + "," + std::to_string(i % 2) + "⏎";
  RunResult r = RunBare(script + "⏎⏎⏎");
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, "Команда SPLINE: ответ «1000,0» не принят: у сплайна не может быть больше 1000 "
                                "определяющих точек.");
  ASSERT_EQ(r.d.entities.size(), 1u);
  const Spline& s = std::get<Spline>(r.d.entities[0].shape);
  EXPECT_EQ(s.fitPoints.size(), limits::kMaxSplineFitPoints);
  EXPECT_EQ(s.controlPoints.size(), limits::kMaxSplineFitPoints + 2);
}

TEST(Limits, MirrorsAndLinesStopAtTheEntityLimit) {
  // One line mirrored with all there is, twenty times: 2^16 entities fit,
  // the next four mirrors are refused whole.
  std::string script = "_.line⏎0,0⏎1,1⏎⏎";
  for (int i = 0; i < 20; ++i) script += "_.mirror⏎_all⏎⏎0,0⏎1,0⏎⏎";
  // Then one line of segments up to the limit and one beyond, and a circle.
  script += "_.line⏎0,0⏎";
  for (size_t i = 65536; i <= limits::kMaxEntities; ++i) script += std::to_string(i % 7) + ",5⏎";
  script += "⏎_.circle⏎0,0⏎5⏎";
  RunResult r = RunBare(script);
  EXPECT_EQ(r.d.entities.size(), limits::kMaxEntities);
  const std::string full = " не принят: в чертеже не может быть больше 100000 объектов.";
  std::vector<std::string> expected(4, "Команда MIRROR: пустой ответ" + full);
  expected.push_back("Команда LINE: ответ «" + std::to_string(limits::kMaxEntities % 7) + ",5»" + full);
  expected.push_back("Команда CIRCLE: ответ «5»" + full);
  std::vector<std::string> got;
  for (const Message& m : r.messages) got.push_back(m.text);
  EXPECT_EQ(got, expected);
}

TEST(Limits, LayersStopAtTheirLimit) {
  // Layer "0" and L1 … L9999 fit; L10000 does not.
  std::string script = "_.-layer⏎";
  for (size_t i = 1; i <= limits::kMaxLayers; ++i) script += "_n⏎L" + std::to_string(i) + "⏎";
  RunResult r = RunBare(script + "_s⏎L5⏎⏎");
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, "Команда -LAYER: ответ «L10000» не принят: в чертеже не может быть больше 10000 слоёв.");
  EXPECT_EQ(r.d.layers.size(), limits::kMaxLayers);
  EXPECT_EQ(r.d.currentLayer, "L5");
}

}  // namespace
}  // namespace virdal::cad::test
