// The command line: the real drill's script, the input rules, the commands'
// geometry, and wrong or broken input.

#include "tests/cad/CadTestSupport.h"
#include "cad/Extents.h"

#include <cmath>
#include <random>

namespace virdal::cad::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

template <class T>
std::vector<const T*> ShapesOf(const Drawing& d, size_t from = 0) {
  std::vector<const T*> out;
  for (size_t i = from; i < d.entities.size(); ++i)
    if (const T* s = std::get_if<T>(&d.entities[i].shape)) out.push_back(s);
  return out;
}


// --- the real drill ---------------------------------------------------------

class RealDrill : public ::testing::Test {
 protected:
  void SetUp() override {
    d = MakeTemplate();
    messages = RunScript(d, RealScript());
  }
  // The script's dimensions, in the order the script makes them.
  std::vector<const Dimension*> dims() const { return ShapesOf<Dimension>(d, d.templateEntities); }
  Drawing d;
  std::vector<Message> messages;
  Sizes s = RealSizes();
};

TEST_F(RealDrill, MakesTheEntitiesOfEveryCommandOnTheirLayers) {
  // Main view: 12 lines and the arc above the axis, mirrored, then one more
  // line; view B: 10 lines mirrored, then 4 more; A-A: the closed hexagon;
  // Б-Б: four outline lines. Axis lines: main, view B, two in A-A.
  const std::map<std::string, int> expected = {
      {"Osnovnie Line", 24 + 1 + 20 + 4 + 6 + 4},
      {"Osnovnie Arc", 2},
      {"Osevie Line", 4},
      {"Vspomogatelnie Spline", 2},
      {"Vspomogatelnie Circle", 1},
      {"Shtrichovka Line", 3},
      {"Razmery Dimension", 8 + 2 + 2 + 2},
      {"Razmery Insert", 6},
      {"Text Insert", 4 + 1},
      {"Text Text", 1 + 1 + 1 + 10},
  };
  EXPECT_EQ(CountScriptEntities(d), expected);
  EXPECT_EQ(d.currentLayer, "Text");
  EXPECT_EQ(d.currentDimStyle, "Den_stil");
}

TEST_F(RealDrill, OnlyTheVerticalOptionOfTheAlignedDimensionIsRefused) {
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].text.find("DIMALIGNED"), std::string::npos) << messages[0].text;
  EXPECT_NE(messages[0].text.find("«_v»"), std::string::npos) << messages[0].text;
  // The re-prompted location still takes its answers: the text and the place.
  const Dimension* aligned = dims().back();
  EXPECT_EQ(aligned->kind, DimKind::Aligned);
  EXPECT_EQ(aligned->text, "0,54{}{\\H0.71x;\\C3;\\S ^-0.05;}");
}

TEST_F(RealDrill, DimensionsMeasureWhatTheyDimension) {
  const auto all = dims();
  ASSERT_EQ(all.size(), 14u);
  const double M5 = 5, M10 = 10, M20 = 20;
  struct Case {
    size_t index;
    DimKind kind;
    double angle;  // of a linear dimension's line
    double value;
  };
  const double hb = s.р5 / 2 - s.р6;
  const double ra = M20 * (s.р5 / 2 - s.р6);
  const Case cases[] = {
      {0, DimKind::Linear, 0, M5 * s.р3},       // length to the start of the arc
      {1, DimKind::Linear, 0, M5 * s.р6},       // chamfer, beyond both points: horizontal
      {2, DimKind::Linear, 0, M5 * s.р4},       // overall length
      {3, DimKind::Linear, 90, M5 * s.р5},      // diameter, right of the drill
      {4, DimKind::Linear, 0, M5 * s.р2},       // along the axis
      {5, DimKind::Linear, 90, M5 * s.р7},      // left end face
      {9, DimKind::Linear, 90, M10 * 2 * hb},   // view B: PV9 to its mirror image
      {11, DimKind::Linear, 90, ra / 5},        // A-A: "_v" makes it vertical
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(all[c.index]->kind, c.kind);
    EXPECT_NEAR(all[c.index]->angle, c.angle, 1e-9);
    EXPECT_NEAR(all[c.index]->measurement, c.value, 1e-9);
  }
  // Б-Б: the aligned dimension measures PB1–PB2.
  const double ub = M20 * s.р14;
  EXPECT_NEAR(all[13]->measurement, std::hypot(ub, 1.5 * ub), 1e-9);
  // Main view: the angle of the inclined line a02 against the axis.
  const double rise = M5 * (s.р5 / 2 - s.р6 - s.р8 - s.р7 / 2);
  const double run = M5 * (s.р3 - s.р8 - 0.1);
  EXPECT_NEAR(all[7]->measurement, std::atan2(rise, run) * 180 / kPi, 1e-9);
  // View B: a04 rises at 45° less the end face's half height over its run.
  const double riseB = hb - s.р7 / 2, runB = hb;
  EXPECT_NEAR(all[8]->measurement, std::atan2(riseB, runB) * 180 / kPi, 1e-9);
}

TEST_F(RealDrill, PicksSelectTheEntitiesOfTheirHandles) {
  const auto all = dims();
  const auto arcs = ShapesOf<Arc>(d, d.templateEntities);
  // a01 is the arc drawn above the axis, not its mirror image.
  const Dimension* radius = all[6];
  ASSERT_EQ(radius->kind, DimKind::Radius);
  EXPECT_EQ(radius->p1, arcs[0]->centre);
  EXPECT_NEAR(radius->measurement, arcs[0]->radius, 1e-12);
  EXPECT_NEAR(Distance(radius->p2, arcs[0]->centre), arcs[0]->radius, 1e-9);
  // a02 is the upper inclined line, a03 the axis line.
  const Dimension* angular = all[7];
  const Point dm1{600 - 5 * s.р4, 450 + 5 * s.р7 / 2};
  EXPECT_TRUE(angular->p2 == dm1 || angular->p1 == dm1);
  EXPECT_DOUBLE_EQ(angular->p3.y, 450);
  EXPECT_DOUBLE_EQ(angular->p4.y, 450);
  EXPECT_DOUBLE_EQ(angular->p3.x, 600 + 5 * s.р6);
}

TEST_F(RealDrill, TheMirrorWindowsTakeTheHalfOutlinesOnly) {
  // The outline lines below each view's axis: the mirror images of the ones
  // drawn above it before the mirror (12 in the main view, 10 in view B).
  auto below = [&](Point min, Point max) {
    int n = 0;
    for (size_t i = d.templateEntities; i < d.entities.size(); ++i) {
      const Line* l = std::get_if<Line>(&d.entities[i].shape);
      if (!l || d.entities[i].layer != "Osnovnie") continue;
      auto in = [&](Point p) { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; };
      if (in(l->a) && in(l->b) && (l->a.y < max.y - 1e-9 || l->b.y < max.y - 1e-9)) ++n;
    }
    return n;
  };
  EXPECT_EQ(below({600 - 5 * s.р4 - 1, 450 - 5 * s.р5 / 2 - 1}, {601, 450}), 12);
  EXPECT_EQ(below({700 - 10 * s.р2 - 1, 250 - 10 * s.р5 / 2 - 1}, {700 + 10 * s.р3 / 3 + 1, 250}), 10);
}

// --- input rules ----------------------------------------------------------------

TEST(Input, BlanksEndAnswersExceptAtTextPrompts) {
  RunResult r = RunTyped("_.line 0,0 10,0  _.-text⏎1,2⏎5⏎0⏎  два  слова ⏎");
  ASSERT_TRUE(r.messages.empty()) << r.messages[0].text;
  const auto lines = ShapesOf<Line>(r.d, r.d.templateEntities);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->b, (Point{10, 0}));
  const auto texts = ShapesOf<Text>(r.d, r.d.templateEntities);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, "  два  слова ");
  EXPECT_EQ(texts[0]->height, 5);
}

TEST(Input, AutolispRunsUntilItsParenthesesBalance) {
  // The expression spans a carriage return; its value answers a point prompt
  // (and "!p" the variable's); a blank after it submits it.
  RunResult r = RunTyped("(setq p (list⏎3 4)) _.line⏎(list 1 2)⏎!p⏎@1,1⏎⏎");
  ASSERT_TRUE(r.messages.empty()) << r.messages[0].text;
  const auto lines = ShapesOf<Line>(r.d, r.d.templateEntities);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->a, (Point{1, 2}));
  EXPECT_EQ(lines[0]->b, (Point{3, 4}));
  EXPECT_EQ(lines[1]->b, (Point{4, 5}));  // relative to the last point
}

TEST(Input, ScriptFileLineEndsCountOnce) {
  Drawing d = MakeTemplate();
  const auto m = RunScript(d, "_.line\r\n0,0\r\n10,0\r\n\r\n_.-text\r\n0,0\r\n5\r\n0\r\nа б\r\n");
  EXPECT_TRUE(m.empty()) << m[0].text;
  EXPECT_EQ(ShapesOf<Line>(d, d.templateEntities).size(), 1u);
  ASSERT_EQ(ShapesOf<Text>(d, d.templateEntities).size(), 1u);
  EXPECT_EQ(ShapesOf<Text>(d, d.templateEntities)[0]->text, "а б");
}

TEST(Input, PrefixesAndBareNamesAreTheSameCommand) {
  RunResult r = RunTyped("_.line⏎0,0⏎1,0⏎⏎_line⏎0,0⏎2,0⏎⏎line⏎0,0⏎3,0⏎⏎LINE⏎0,0⏎4,0⏎⏎");
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(ShapesOf<Line>(r.d, r.d.templateEntities).size(), 4u);
}

TEST(Input, LineCloseAndUndo) {
  RunResult r = RunTyped("_.line⏎0,0⏎10,0⏎10,10⏎20,20⏎_u⏎_c⏎");
  ASSERT_TRUE(r.messages.empty()) << r.messages[0].text;
  const auto lines = ShapesOf<Line>(r.d, r.d.templateEntities);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2]->a, (Point{10, 10}));
  EXPECT_EQ(lines[2]->b, (Point{0, 0}));
}

// --- commands -----------------------------------------------------------------

TEST(Mirror, WindowTakesWhatLiesEntirelyInsideCrossingWhatTouches) {
  const std::string drawn =
      "_.line⏎0,0⏎10,0⏎⏎"      // inside the window
      "_.line⏎0,2⏎50,2⏎⏎"      // reaches out of it
      "_.arc⏎2,1⏎5,4⏎8,1⏎";    // inside
  struct Case {
    const char* selection;
    size_t lines, arcs;
  } cases[] = {
      {"-1,-1⏎20,10⏎", 3, 2},  // left to right: window
      {"20,10⏎-1,-1⏎", 4, 2},  // right to left: crossing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    RunResult r = RunBare(drawn + "_.mirror⏎" + c.selection + "⏎0,-5⏎10,-5⏎⏎");
    ASSERT_TRUE(r.messages.empty()) << r.messages[0].text;
    const auto lines = ShapesOf<Line>(r.d, r.d.templateEntities);
    const auto arcs = ShapesOf<Arc>(r.d, r.d.templateEntities);
    ASSERT_EQ(lines.size(), c.lines);
    ASSERT_EQ(arcs.size(), c.arcs);
    EXPECT_EQ(lines[2]->a, (Point{0, -10}));
    EXPECT_EQ(lines[2]->b, (Point{10, -10}));
    // The arc's copy runs through the mirror images of its three points.
    const Arc& m = *arcs[1];
    for (Point p : {Point{2, -11}, Point{5, -14}, Point{8, -11}})
      EXPECT_NEAR(Distance(m.centre, p), m.radius, 1e-9);
    EXPECT_NEAR(ArcStart(m).x, 2, 1e-9);  // counter-clockwise from the left point
    EXPECT_NEAR(ArcEnd(m).x, 8, 1e-9);
  }
}

TEST(Mirror, YesErasesTheSource) {
  RunResult r = RunBare("_.line⏎0,0⏎10,0⏎⏎_.mirror⏎-1,-1⏎20,10⏎⏎0,-5⏎10,-5⏎_y⏎");
  const auto lines = ShapesOf<Line>(r.d, r.d.templateEntities);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->a.y, -10);
}

// The names of the entities left, by the order they were made in ("L1 C2 …").
std::string Left(const Drawing& d, const std::vector<std::string>& names) {
  std::string out;
  for (const Entity& e : d.entities) {
    const size_t i = e.handle - 0x100;
    out += (out.empty() ? "" : " ") + (i < names.size() ? names[i] : "?");
  }
  return out;
}

TEST(Erase, WindowTakesWhatLiesInsideCrossingWhatReachesIn) {
  // The window is -1,-1 … 20,10. L3, A1 and C1 have boxes that overlap it
  // while their curves pass beside it or around it: a crossing leaves them.
  const std::string drawn =
      "_.line⏎0,0⏎10,0⏎⏎"          // L1 inside
      "_.line⏎0,2⏎50,2⏎⏎"          // L2 reaches out through the right edge
      "_.line⏎15,30⏎40,5⏎⏎"        // L3 diagonal beside the upper right corner
      "_.circle⏎10,5⏎100⏎"         // C1 around the window
      "_.circle⏎30,5⏎12⏎"          // C2 cuts the right edge
      "_.arc⏎30,5⏎10,25⏎-10,5⏎"    // A1 upper half circle over the window
      "_.-text⏎2,4⏎2⏎0⏎ab⏎";       // T1 inside
  const std::vector<std::string> names = {"L1", "L2", "L3", "C1", "C2", "A1", "T1"};
  struct Case {
    const char* selection;
    const char* left;
  } cases[] = {
      {"_w⏎20,10⏎-1,-1⏎", "L2 L3 C1 C2 A1"},  // a window whatever the corners' order
      {"-1,-1⏎20,10⏎", "L2 L3 C1 C2 A1"},     // two points left to right: a window
      {"_c⏎-1,-1⏎20,10⏎", "L3 C1 A1"},        // a crossing whatever the order
      {"20,10⏎-1,-1⏎", "L3 C1 A1"},           // right to left: a crossing
      {"_c⏎17.5,4.5⏎18.5,5.5⏎", "L1 L2 L3 C1 A1 T1"},  // a small crossing on C2 alone
      {"-1,-1⏎20,10⏎_l⏎", "L2 L3 C1 C2 A1"},   // "Last" takes T1 again: once
      {"_all⏎", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    RunResult r = RunBare(drawn + "_.erase⏎" + c.selection + "⏎");
    ASSERT_TRUE(r.messages.empty()) << r.messages[0].text;
    EXPECT_EQ(Left(r.d, names), c.left);
  }
}

TEST(Erase, TheTemplatesScaleTextByAWindowInsideItsCell) {
  Drawing d = MakeTemplate();
  const Drawing before = d;
  auto isScale = [](const Entity& e) {
    const Text* t = std::get_if<Text>(&e.shape);
    return t && t->text == "5:1";
  };
  ASSERT_EQ(std::count_if(d.entities.begin(), d.entities.end(), isScale), 1);
  // The cell «Масштаб» below its heading: 818 … 836 × 25 … 40.
  const auto m = RunScript(d, Typed("_.erase⏎_w⏎819,26⏎835,39⏎⏎_.-text⏎822,30⏎4.5⏎0⏎10:1⏎"));
  ASSERT_TRUE(m.empty()) << m[0].text;
  EXPECT_EQ(std::count_if(d.entities.begin(), d.entities.end(), isScale), 0);
  // Everything else of the sheet stays, and the new text is the script's.
  ASSERT_EQ(d.templateEntities, before.templateEntities - 1);
  size_t j = 0;
  for (size_t i = 0; i < before.templateEntities; ++i) {
    if (isScale(before.entities[i])) continue;
    EXPECT_EQ(d.entities[j++].handle, before.entities[i].handle);
  }
  EXPECT_EQ(CountScriptEntities(d), (std::map<std::string, int>{{"0 Text", 1}}));
}

TEST(DimLinear, DirectionFollowsTheLocationUnlessGiven) {
  struct Case {
    const char* answers;
    double angle;
    double measurement;
  } cases[] = {
      {"5,20", 0, 10},       // above, between the X of the points
      {"30,2", 90, 5},       // right, between their Y
      {"-5,12", 0, 10},      // beyond both in both directions: horizontal
      {"_v⏎5,20", 90, 5},    // "_v" wins over the location
      {"_h⏎30,2", 0, 10},
      {"_r⏎45⏎30,30", 45, 15 / std::sqrt(2.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    RunResult r = RunTyped(std::string("_.dimlinear⏎0,0⏎10,5⏎") + c.answers + "⏎");
    ASSERT_TRUE(r.messages.empty()) << r.messages[0].text;
    const auto dims = ShapesOf<Dimension>(r.d, r.d.templateEntities);
    ASSERT_EQ(dims.size(), 1u);
    EXPECT_NEAR(dims[0]->angle, c.angle, 1e-9);
    EXPECT_NEAR(dims[0]->measurement, c.measurement, 1e-9);
    EXPECT_TRUE(dims[0]->text.empty());
  }
}

TEST(DimAngular, TheAngleWhoseArcPassesThroughTheLocation) {
  // Two lines crossing at (0,0): the X axis and a line at 30°.
  const std::string lines = "_.line⏎-10,0⏎10,0⏎⏎(setq h (entlast)) _.line⏎0,0⏎8.66025403784439,5⏎⏎(setq s (entlast)) ";
  struct Case {
    const char* location;
    double degrees;
  } cases[] = {{"5,1", 30}, {"0,5", 150}, {"-5,-1", 30}, {"0,-5", 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    // The pick points lie on the other line: the handle decides, not the point.
    RunResult r = RunTyped(lines + "_.dimangular⏎(list h (list 1 0.57735))⏎(list s (list 1 0))⏎" + c.location + "⏎");
    ASSERT_TRUE(r.messages.empty()) << r.messages[0].text;
    const auto dims = ShapesOf<Dimension>(r.d, r.d.templateEntities);
    ASSERT_EQ(dims.size(), 1u);
    EXPECT_EQ(dims[0]->p1, (Point{-10, 0}));
    EXPECT_NEAR(dims[0]->measurement, c.degrees, 1e-6);
  }
}

TEST(Spline, PassesThroughItsFitPointsWithTheGivenTangents) {
  RunResult r = RunTyped("_.spline⏎0,0⏎10,5⏎20,-5⏎30,0⏎⏎0,10⏎40,0⏎");
  ASSERT_TRUE(r.messages.empty()) << r.messages[0].text;
  const auto splines = ShapesOf<Spline>(r.d, r.d.templateEntities);
  ASSERT_EQ(splines.size(), 1u);
  const Spline& sp = *splines[0];
  ASSERT_EQ(sp.controlPoints.size(), 6u);
  ASSERT_EQ(sp.knots.size(), 10u);
  EXPECT_EQ(sp.startTangent, (Point{0, 1}));
  EXPECT_EQ(sp.endTangent, (Point{1, 0}));
  // The curve leaves along the start tangent and arrives along the end one.
  EXPECT_NEAR(sp.controlPoints[1].x, 0, 1e-12);
  EXPECT_GT(sp.controlPoints[1].y, 0);
  EXPECT_NEAR(sp.controlPoints[4].y, 0, 1e-12);
  EXPECT_LT(sp.controlPoints[4].x, 30);
  // Samples at the knots are the fit points.
  const int per = 8;
  const auto poly = SplinePolyline(sp, per);
  ASSERT_EQ(poly.size(), 3u * per + 1);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(poly[k * per].x, sp.fitPoints[k].x, 1e-9) << k;
    EXPECT_NEAR(poly[k * per].y, sp.fitPoints[k].y, 1e-9) << k;
  }
}

TEST(Insert, DefaultsAndGivenRotation) {
  RunResult r = RunTyped("_.-insert⏎sh0_4⏎10,20⏎⏎⏎⏎_.-insert⏎b⏎1,1⏎2⏎⏎45⏎");
  ASSERT_TRUE(r.messages.empty()) << r.messages[0].text;
  const auto ins = ShapesOf<Insert>(r.d, r.d.templateEntities);
  ASSERT_EQ(ins.size(), 2u);
  EXPECT_EQ(ins[0]->block, "sh0_4");
  EXPECT_EQ(ins[0]->rotation, 0);
  EXPECT_EQ(ins[0]->xScale, 1);
  EXPECT_EQ(ins[1]->xScale, 2);
  EXPECT_EQ(ins[1]->yScale, 2);  // the Y scale defaults to the X scale
  EXPECT_EQ(ins[1]->rotation, 45);
}

// --- wrong and broken input ---------------------------------------------------

TEST(WrongInput, GetsAMessageAndTheScriptGoesOn) {
  struct Case {
    const char* typed;
    const char* message;
    size_t entities;  // made by the script, with the line drawn after the case
  } cases[] = {
      {"_.foo⏎", "Неизвестная команда «_.foo».", 1},
      {"_.-layer⏎_s⏎Nope⏎⏎", "слой «Nope» не найден", 1},
      {"_.-dimstyle⏎⏎Nope⏎", "размерный стиль «Nope» не найден", 1},
      {"_.-insert⏎nope⏎", "блок «nope» не найден", 1},
      {"(foo 1) ", "Неизвестная функция AutoLISP «foo».", 1},
      {"_.circle⏎0,0⏎abc⏎5⏎", "ответ «abc» не принят", 2},
      {"_.circle⏎0,0⏎0,0⏎5⏎", "радиус должен быть положительным", 2},
      {"_.arc⏎0,0⏎1,1⏎2,2⏎", "дуга не проходит", 1},
      {"_.erase⏎_w⏎-5,-5⏎-4,-4⏎⏎", "ничего не выбрано", 1},
      {"_.circle⏎50,50⏎5⏎_.dimradius⏎(list nothing (list 0 0))⏎(list (entlast) (list 55 50))⏎_t⏎R5⏎60,60⏎",
       "ответ «(list nothing (list 0 0))» не принят", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    RunResult r = RunTyped(std::string(c.typed) + "_.line⏎0,0⏎1,1⏎⏎");
    ASSERT_FALSE(r.messages.empty());
    EXPECT_NE(r.messages[0].text.find(c.message), std::string::npos) << r.messages[0].text;
    EXPECT_EQ(r.d.entities.size() - r.d.templateEntities, c.entities);
    EXPECT_FALSE(ShapesOf<Line>(r.d, r.d.templateEntities).empty());
  }
}

TEST(BrokenInput, NeverCrashesNorHangs) {
  const std::string cases[] = {
      "",
      "(((((",
      std::string(100000, '('),
      "(setq a (list 1 2)",
      "_.line⏎",
      "_.line⏎0,0⏎",
      "_.dimangular⏎",
      "_.mirror⏎0,0⏎",
      "_.spline⏎0,0⏎0,0⏎0,0⏎⏎⏎⏎",
      "_.spline⏎1e308,1e308⏎-1e308,-1e308⏎⏎⏎⏎",
      "_.-text⏎0,0⏎1e300⏎1e300⏎x",
      std::string("_.line⏎0,0⏎") + std::string(3, '\0') + "⏎⏎",
      "(setq a a) (car 5) (/ 1 0) (+ \"x\") (quote) (setq) \"",
      "(setq a " + std::string(100000, '\'') + "x) ",  // quotes nest like lists
  };
  for (const std::string& c : cases) {
    RunResult r = RunTyped(c);
    for (const Entity& e : r.d.entities) (void)EntityExtents(r.d, e);
  }
  // Random scripts from the script's own words.
  const char* words[] = {"_.line", "_.arc", "_.mirror", "_.dimlinear", "_.dimaligned", "_.dimradius",
                         "_.dimangular", "_.-insert", "_.spline", "_.circle", "_.-text", "_.-layer",
                         "_s", "_t", "_v", "_c", "", "0,0", "1,1", "5,-3", "(setq a01 (entlast)) ",
                         "(list a01 (list 0 0))", "sh0_4", "Osnovnie", "Den_stil", "_.-dimstyle", "7"};
  std::mt19937 rng(12345);
  for (int run = 0; run < 300; ++run) {
    std::string script;
    for (int k = 0; k < 60; ++k) {
      script += words[rng() % std::size(words)];
      script += rng() % 5 ? "\r" : " ";
    }
    Drawing d = MakeTemplate();
    const auto m = RunScript(d, script);
    EXPECT_LE(m.size(), Interpreter::kMaxMessages + 1);
    for (const Entity& e : d.entities) (void)EntityExtents(d, e);
  }
}

TEST(BrokenInput, MessagesStopAtTheirLimit) {
  std::string script;
  for (int i = 0; i < 3000; ++i) script += "x\r";
  Drawing d = MakeTemplate();
  const auto m = RunScript(d, script);
  ASSERT_EQ(m.size(), Interpreter::kMaxMessages + 1);
  EXPECT_EQ(m.back().text, "Дальнейшие сообщения опущены.");
}

}  // namespace
}  // namespace virdal::cad::test
