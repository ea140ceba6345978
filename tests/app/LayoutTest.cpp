// The sheet layouts: auto keeps the classic script where it is right, and the
// fitted drawing passes every rule of the sheet check across the range.

#include "DrawingLayout.h"
#include "EngineSheetMeasure.h"
#include "FittedLayout.h"
#include "GoldenScripts.h"
#include "NumberText.h"
#include "SizeCalculation.h"
#include "SweepDrills.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace virdal {
namespace {

PartTexts NewDrillTexts() {
  const NewPartsRow row = MakeNewPartsRow(1, 1);
  return {row.обозначение_детали, row.наименование_детали, row.наименование_и_марка_материала,
          row.код_материала, row.масса_детали};
}

// The least distance between two segments (0 when they cross).
double Gap(const cad::Segment& s, const cad::Segment& u) {
  auto toSegment = [](cad::Point p, const cad::Segment& q) {
    const cad::Point d = q.b - q.a;
    const double l2 = d.x * d.x + d.y * d.y;
    const double t = l2 > 0 ? std::clamp(((p.x - q.a.x) * d.x + (p.y - q.a.y) * d.y) / l2, 0.0, 1.0) : 0.0;
    return cad::Distance(p, q.a + d * t);
  };
  auto side = [](cad::Point a, cad::Point b, cad::Point p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
  if (side(s.a, s.b, u.a) * side(s.a, s.b, u.b) < 0 && side(u.a, u.b, s.a) * side(u.a, u.b, s.b) < 0) return 0;
  return std::min({toSegment(s.a, u), toSegment(s.b, u), toSegment(u.a, s), toSegment(u.b, s)});
}

// What a sheet check does not see, the eye does: the section marks and the
// view arrow stand apart from every other line (not on a dimension line,
// not touching a leader's shelf), and each linear dimension keeps the
// orientation it has on the reference drill's classic drawing (the script
// leaves AutoCAD to choose it by where the dimension line is picked).
void ExpectMarksApartAndDimensionsUpright(const CheckedDrawing& fitted, const CheckedDrawing& reference,
                                          const std::string& name) {
  const cad::Drawing& d = fitted.drawing;
  std::vector<cad::Primitives> prims;
  for (std::size_t i = d.templateEntities; i < d.entities.size(); ++i)
    prims.push_back(cad::EntityPrimitives(d, d.entities[i]));
  for (std::size_t i = d.templateEntities; i < d.entities.size(); ++i) {
    const auto* mark = std::get_if<cad::Insert>(&d.entities[i].shape);
    if (!mark || (mark->block != "a1" && mark->block != "a2" && mark->block != "b1" && mark->block != "b2" &&
                  mark->block != "b"))
      continue;
    double least = 1e9;
    for (std::size_t j = 0; j < prims.size(); ++j)
      if (j != i - d.templateEntities)
        for (const cad::Segment& a : prims[i - d.templateEntities].segments)
          for (const cad::Segment& b : prims[j].segments) least = std::min(least, Gap(a, b));
    EXPECT_GE(least, 1.5) << name << ": block " << mark->block;
  }
  auto angles = [](const cad::Drawing& dr) {
    std::vector<double> out;
    for (const cad::Entity& e : dr.entities)
      if (const auto* dim = std::get_if<cad::Dimension>(&e.shape); dim && dim->kind == cad::DimKind::Linear)
        out.push_back(dim->angle);
    return out;
  };
  EXPECT_EQ(angles(d), angles(reference.drawing)) << name;
}

// Over the whole range: the classic drawing as it is, and the fitted one,
// which must pass the gross and the strict rules; auto takes the classic one
// exactly where it passes the gross rules. The table goes to stdout.
TEST(FittedLayout, PassesEveryRuleAcrossTheRange) {
  const ChosenDrawing classicReference =
      BuildChosenDrawing(CalculateSizes(2.5, 14), NewDrillTexts(), ',', DrawingLayout::Classic);
  const CheckedDrawing reference = CheckDrawingScript(classicReference.script, classicReference.stages);
  int classicUsable = 0, classicClean = 0, fittedClean = 0;
  std::printf("%-16s %14s %14s  %s\n", "drill", "classic g/s", "fitted g/s", "fitted scales");
  for (const test::SweepDrill& d : test::SweepDrills()) {
    const Sizes s = CalculateSizes(d.diameter, d.depth);
    const ChosenDrawing classic = BuildChosenDrawing(s, NewDrillTexts(), ',', DrawingLayout::Classic);
    const CheckedDrawing c = CheckDrawingScript(classic.script, classic.stages);
    const ChosenDrawing fitted = BuildChosenDrawing(s, NewDrillTexts(), ',', DrawingLayout::Fitted);
    const CheckedDrawing f = CheckDrawingScript(fitted.script, fitted.stages);
    // auto: classic exactly where the classic drawing passes the gross rules.
    const ChosenDrawing a = BuildChosenDrawing(s, NewDrillTexts(), ',', DrawingLayout::Auto);
    EXPECT_EQ(a.layout, c.report.gross() == 0 ? DrawingLayout::Classic : DrawingLayout::Fitted) << d.name();
    EXPECT_EQ(a.script, c.report.gross() == 0 ? classic.script : fitted.script) << d.name();
    classicUsable += c.report.gross() == 0;
    classicClean += c.report.violations.empty();
    fittedClean += f.report.violations.empty();
    std::printf("%-16s %8zu/%-5zu %8zu/%-5zu  %s\n", d.name().c_str(), c.report.gross(), c.report.strict(),
                f.report.gross(), f.report.strict(), DescribeScales(fitted.scales).c_str());
    EXPECT_TRUE(f.report.violations.empty()) << d.name() << ":\n" << f.report.text();
    ExpectMarksApartAndDimensionsUpright(f, reference, d.name());
  }
  std::printf("classic: %d of %zu without gross violations, %d clean; fitted: %d clean\n", classicUsable,
              test::SweepDrills().size(), classicClean, fittedClean);
}

// The fitted scripts of the range, with either separator, keep their bytes
// while the layout's code changes shape.
TEST(FittedLayout, ScriptsAcrossTheRangeKeepTheirBytes) {
  test::NamedScripts scripts;
  for (const test::SweepDrill& d : test::SweepDrills())
    for (char sep : {',', '.'})
      scripts.emplace_back(d.name() + " separator " + sep,
                           BuildChosenDrawing(CalculateSizes(d.diameter, d.depth), NewDrillTexts(), sep,
                                              DrawingLayout::Fitted)
                               .script);
  test::ExpectGoldenScripts("fitted.scripts", scripts);
}

// The scale texts as the captions and the title block write them.
TEST(FittedLayout, ScaleTexts) {
  const struct {
    double factor;
    char sep;
    const char* text;
  } cases[] = {{100, ',', "100:1"}, {2.5, ',', "2,5:1"}, {2.5, '.', "2.5:1"}, {1, ',', "1:1"},
               {0.5, ',', "1:2"},   {0.4, ',', "1:2,5"}, {0.4, '.', "1:2.5"}, {1 / 15.0, ',', "1:15"},
               {0.001, ',', "1:1000"}};
  for (const auto& c : cases) EXPECT_EQ(ScaleText(c.factor, c.sep), c.text) << c.factor << " " << c.sep;
}

// The main view's scale worked out by hand for drills whose length decides
// it: the outline is р4 + 2·р6 long (the axis runs р6 past either end), the
// field inside the frame leaves 816 − 2·5 = 806 mm, and the dimensions left
// and right of the view take about 35 mm more. 2 × 30: р4 180, р6 2,77, 185,5
// long: 4:1 gives 742 mm, 5:1 927. 1 × 15: 92,8 long: 5:1 464, 10:1 928.
// 4 × 60: 371,1: 2:1 742, 2,5:1 928. 10 × 150: 927,7: 1:1 too long, 1:2 464.
// 50 × 750: 4638,5: 1:5 928, 1:10 464.
TEST(FittedLayout, MainViewAtTheLargestScaleItsLengthAllows) {
  const SheetMeasureOfEngine measure(CheckTemplate());
  const struct {
    double diameter, depth, main;
  } cases[] = {{2, 30, 4}, {1, 15, 5}, {4, 60, 2}, {10, 150, 0.5}, {50, 750, 0.1}};
  for (const auto& c : cases) {
    FittedScales scales;
    ASSERT_TRUE(FittedPlan(CalculateSizes(c.diameter, c.depth), ',', measure, &scales));
    EXPECT_DOUBLE_EQ(scales.main, c.main) << c.diameter << " × " << c.depth;
  }
}

// Over the range: each view at a standard scale, view B from the main view's
// to twice it, the sections to four times it; and where the plan is clean,
// its main view's scale packs and the next larger standard scale does not,
// whatever the other views' scales (every combination tried).
TEST(FittedLayout, ScalesKeepTheirRulesAcrossTheRange) {
  const SheetMeasureOfEngine measure(CheckTemplate());
  const std::vector<double>& series = StandardScales();
  auto standard = [&](double v) {
    return std::any_of(series.begin(), series.end(), [&](double x) { return std::abs(x - v) <= 1e-12 * x; });
  };
  for (const test::SweepDrill& d : test::SweepDrills()) {
    const Sizes s = CalculateSizes(d.diameter, d.depth);
    FittedScales sc;
    ASSERT_TRUE(FittedPlan(s, ',', measure, &sc)) << d.name();
    for (double v : {sc.main, sc.viewB, sc.sectionAA, sc.sectionBB}) EXPECT_TRUE(standard(v)) << d.name() << " " << v;
    EXPECT_GE(sc.viewB, sc.main * (1 - 1e-9)) << d.name();
    EXPECT_LE(sc.viewB, 2 * sc.main * (1 + 1e-9)) << d.name();
    for (double v : {sc.sectionAA, sc.sectionBB}) {
      EXPECT_GE(v, sc.main * (1 - 1e-9)) << d.name();
      EXPECT_LE(v, 4 * sc.main * (1 + 1e-9)) << d.name();
    }
    if (!SomePlanPacksCleanly(s, ',', measure, sc.main)) continue;  // the best unclean plan
    const auto larger = std::find_if(series.rbegin(), series.rend(), [&](double x) { return x > sc.main * (1 + 1e-9); });
    if (larger != series.rend())
      EXPECT_FALSE(SomePlanPacksCleanly(s, ',', measure, *larger))
          << d.name() << ": " << ScaleText(*larger) << " packs, the plan took " << ScaleText(sc.main);
  }
}

// The reference drill's classic drawing passes the gross rules, so auto keeps
// today's script byte for byte; a drill the classic layout runs off the sheet
// with gets the fitted one, and says so.
TEST(AutoLayout, KeepsTheClassicScriptWhereItIsRight) {
  const Sizes reference = CalculateSizes(2.5, 14);
  for (char sep : {',', '.'}) {
    const ChosenDrawing a = BuildChosenDrawing(reference, NewDrillTexts(), sep, DrawingLayout::Auto);
    EXPECT_EQ(a.script, BuildDrawingScript(reference, NewDrillTexts(), sep));
    EXPECT_EQ(a.layout, DrawingLayout::Classic);
    EXPECT_FALSE(a.chosenByAuto);
    EXPECT_TRUE(a.classicGross.empty());
  }
  const CheckedDrawing c = CheckDrawingScript(BuildDrawingScript(reference, NewDrillTexts(), ','),
                                              BuildChosenDrawing(reference, NewDrillTexts(), ',',
                                                                 DrawingLayout::Classic).stages);
  EXPECT_EQ(c.report.gross(), 0u) << c.report.text();

  const Sizes large = CalculateSizes(6, 36);
  const ChosenDrawing a = BuildChosenDrawing(large, NewDrillTexts(), ',', DrawingLayout::Auto);
  EXPECT_EQ(a.layout, DrawingLayout::Fitted);
  EXPECT_TRUE(a.chosenByAuto);
  EXPECT_EQ(a.script, BuildChosenDrawing(large, NewDrillTexts(), ',', DrawingLayout::Fitted).script);
  // Forced classic is classic, checked only when asked, and then in full.
  const ChosenDrawing forced = BuildChosenDrawing(large, NewDrillTexts(), ',', DrawingLayout::Classic, true);
  EXPECT_EQ(forced.script, BuildDrawingScript(large, NewDrillTexts(), ','));
  const CheckedDrawing classic = CheckDrawingScript(forced.script, forced.stages, false);
  EXPECT_EQ(forced.classicGross.size(), classic.report.gross());
  EXPECT_FALSE(forced.classicGross.empty());
  EXPECT_TRUE(BuildChosenDrawing(large, NewDrillTexts(), ',', DrawingLayout::Classic).classicGross.empty());
}

// The fitted script, drawn by the engine, gives no message the classic one
// does not give for the same drill; its captions, technical requirements and
// scale cell name the drill's own scales and diameters, and the template's
// «5:1» is gone when the main view is at another scale.
TEST(FittedLayout, ScriptReadsCleanlyAndNamesItsScalesAndDiameters) {
  const ChosenDrawing classicReference =
      BuildChosenDrawing(CalculateSizes(2.5, 14), NewDrillTexts(), ',', DrawingLayout::Classic);
  const CheckedDrawing reference = CheckDrawingScript(classicReference.script, classicReference.stages);
  for (const test::SweepDrill& d : {test::SweepDrill{0.1, 1.5}, test::SweepDrill{2.5, 14},
                                    test::SweepDrill{6, 36}, test::SweepDrill{50, 50},
                                    test::SweepDrill{50, 750}}) {
    const Sizes s = CalculateSizes(d.diameter, d.depth);
    const ChosenDrawing fitted = BuildChosenDrawing(s, NewDrillTexts(), ',', DrawingLayout::Fitted);
    const ChosenDrawing classic = BuildChosenDrawing(s, NewDrillTexts(), ',', DrawingLayout::Classic);
    const CheckedDrawing f = CheckDrawingScript(fitted.script, fitted.stages);
    const CheckedDrawing c = CheckDrawingScript(classic.script, classic.stages);
    std::vector<std::string> classicMessages;
    for (const cad::Message& m : c.run.messages) classicMessages.push_back(m.text);
    for (const cad::Message& m : f.run.messages)
      EXPECT_NE(std::find(classicMessages.begin(), classicMessages.end(), m.text), classicMessages.end())
          << d.name() << ": " << m.text;

    // The same drawing, entity for entity, on the outline's layers and in its
    // dimensions, as the reference drill's classic one (whose mirror windows
    // are right): each mirror took its half outline and nothing else; only the
    // template's scale text may be gone.
    auto counts = [](const cad::Drawing& dr) {
      std::map<std::string, int> n;
      for (std::size_t i = dr.templateEntities; i < dr.entities.size(); ++i) {
        const cad::Entity& e = dr.entities[i];
        if (e.layer != "Razmery" && e.layer != "Text") ++n[e.layer + " " + std::to_string(e.shape.index())];
        if (std::holds_alternative<cad::Dimension>(e.shape) || std::holds_alternative<cad::Insert>(e.shape))
          ++n["kind " + std::to_string(e.shape.index())];
      }
      return n;
    };
    EXPECT_EQ(counts(f.drawing), counts(reference.drawing)) << d.name();
    EXPECT_EQ(f.drawing.templateEntities + (fitted.scales.main != 5 ? 1 : 0), reference.drawing.templateEntities)
        << d.name();

    std::vector<std::string> texts;
    for (const cad::Entity& e : f.drawing.entities)
      if (const auto* t = std::get_if<cad::Text>(&e.shape)) texts.push_back(t->text);
    auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    const char sep = ',';
    EXPECT_TRUE(has("B (M" + ScaleText(fitted.scales.viewB, sep) + ")")) << d.name();
    EXPECT_TRUE(has("A-A (M" + ScaleText(fitted.scales.sectionAA, sep) + ")")) << d.name();
    EXPECT_TRUE(has("Б-Б (M" + ScaleText(fitted.scales.sectionBB, sep) + ")")) << d.name();
    EXPECT_TRUE(has("1. Биение диаметра " + PlainNumberText(s.р1) + " относительно диаметра")) << d.name();
    EXPECT_TRUE(has("   " + PlainNumberText(s.р5) + "h6 не более 0,01 мм.")) << d.name();
    EXPECT_TRUE(has("3. Не допускается замена материала на стальУ12А.")) << d.name();
    // The scale cell (x 818…836, y 25…40) holds the main view's scale alone.
    std::vector<std::string> inCell;
    for (const cad::Entity& e : f.drawing.entities)
      if (const auto* t = std::get_if<cad::Text>(&e.shape))
        if (t->insert.x > 818 && t->insert.x < 836 && t->insert.y > 25 && t->insert.y < 40) inCell.push_back(t->text);
    EXPECT_EQ(inCell, std::vector<std::string>{ScaleText(fitted.scales.main, sep)}) << d.name();
  }
}

}  // namespace
}  // namespace virdal
