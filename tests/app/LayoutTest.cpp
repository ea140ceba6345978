// The sheet layouts: auto keeps the classic script where it is right, and the
// fitted drawing passes every rule of the sheet check across the range.

#include "app/DrawingLayout.h"
#include "drawing/DrillGeometry.h"
#include "app/EngineSheetMeasure.h"
#include "drawing/FittedLayout.h"
#include "tests/support/GoldenScripts.h"
#include "sizing/NumberText.h"
#include "sizing/SizeCalculation.h"
#include "tests/support/SweepDrills.h"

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
  // The sections' dimensions are the model's (FittedSections tests them).
  auto angles = [](const CheckedDrawing& checked) {
    std::vector<double> out;
    for (const cad::Entity& e : checked.drawing.entities) {
      const int stage = checked.run.stageOf(e.handle);
      if (stage >= 0 && checked.run.stages[stage].name.rfind("section-", 0) == 0) continue;
      if (const auto* dim = std::get_if<cad::Dimension>(&e.shape); dim && dim->kind == cad::DimKind::Linear)
        out.push_back(dim->angle);
    }
    return out;
  };
  EXPECT_EQ(angles(fitted), angles(reference)) << name;
}

// Over the whole range: the classic drawing as it is, and the fitted one,
// which must pass the placement rules, gross and strict (what its views draw
// is their own tests' matter); auto takes the classic one exactly where it
// passes every gross rule. The table goes to stdout.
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
    const CheckedDrawing f =
        CheckDrawingScript(fitted.script, fitted.stages, true, false, cad::SheetRules::Placement);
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

// Even the reference drill's classic drawing breaks the gross rules on what
// its views draw (its lines contradict its dimensions), so auto gives it the
// fitted sheet and says so; placed, the classic sheet would pass. A drill
// the classic layout runs off the sheet with gets the fitted one too.
TEST(AutoLayout, TakesTheClassicScriptOnlyWhereItPassesEveryGrossRule) {
  const Sizes reference = CalculateSizes(2.5, 14);
  for (char sep : {',', '.'}) {
    const ChosenDrawing a = BuildChosenDrawing(reference, NewDrillTexts(), sep, DrawingLayout::Auto);
    EXPECT_EQ(a.script, BuildChosenDrawing(reference, NewDrillTexts(), sep, DrawingLayout::Fitted).script);
    EXPECT_EQ(a.layout, DrawingLayout::Fitted);
    EXPECT_TRUE(a.chosenByAuto);
    ASSERT_EQ(a.classicGross.size(), 1u);  // auto stops at the first
    EXPECT_EQ(a.classicGross.front().severity, cad::Severity::Gross);
  }
  const ChosenDrawing classicReference = BuildChosenDrawing(reference, NewDrillTexts(), ',', DrawingLayout::Classic);
  EXPECT_EQ(classicReference.script, BuildDrawingScript(reference, NewDrillTexts(), ','));
  const CheckedDrawing placed = CheckDrawingScript(classicReference.script, classicReference.stages, true, false,
                                                   cad::SheetRules::Placement);
  EXPECT_EQ(placed.report.gross(), 0u) << placed.report.text();
  const CheckedDrawing c = CheckDrawingScript(classicReference.script, classicReference.stages);
  EXPECT_GT(c.report.gross(), 0u);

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

// The whole check of a chosen drawing reuses the layout's run of its script:
// it reports what checking the script afresh reports, after the model's
// findings on the sizes.
TEST(FittedLayout, ChosenDrawingsCheckIsTheScriptsCheck) {
  for (const test::SweepDrill& d : {test::SweepDrill{0.1, 1.5}, test::SweepDrill{2.5, 14}, test::SweepDrill{6, 36},
                                    test::SweepDrill{50, 750}})
    for (DrawingLayout layout : {DrawingLayout::Fitted, DrawingLayout::Classic}) {
      const ChosenDrawing c = BuildChosenDrawing(CalculateSizes(d.diameter, d.depth), NewDrillTexts(), ',', layout);
      std::string expected;
      for (const std::string& m : c.partViolations)
        expected += "грубое: сверло не может быть таким, как на чертеже — " + m + "\n";
      expected += CheckDrawingScript(c.script, c.stages).report.text();
      EXPECT_EQ(CheckChosenDrawing(c).report.text(), expected) << d.name();
    }
}

// The technical requirements and the remaining surfaces' roughness, per
// layout: the classic script writes the texts it always has; the program's
// own sheet mends their typing errors (э for з, an ellipsis, the blank before
// У12А) and sets the roughness sign in the sheet's upper right corner, clear
// of everything else.
TEST(FittedLayout, RequirementTextsPerLayout) {
  struct Case {
    DrawingLayout layout;
    std::string hardness, material;
    int signs;
  } cases[] = {
      {DrawingLayout::Classic, "2. HRC\xD0\xB7 58..62.", "3. Не допускается замена материала на стальУ12А.", 0},
      {DrawingLayout::Fitted, "2. HRC\xD1\x8D 58\xE2\x80\xA6" "62.", "3. Не допускается замена материала на сталь У12А.", 1},
  };
  for (const Case& c : cases)
    for (const test::SweepDrill& d : {test::SweepDrill{2.5, 14}, test::SweepDrill{50, 750}})
      for (char sep : {',', '.'}) {
        const ChosenDrawing chosen =
            BuildChosenDrawing(CalculateSizes(d.diameter, d.depth), NewDrillTexts(), sep, c.layout);
        const CheckedDrawing k = CheckDrawingScript(chosen.script, chosen.stages);
        std::map<double, std::string> rows;  // y → the text at x 650
        int signs = 0;
        for (std::size_t i = k.drawing.templateEntities; i < k.drawing.entities.size(); ++i) {
          const cad::Entity& e = k.drawing.entities[i];
          if (const auto* t = std::get_if<cad::Text>(&e.shape); t && t->insert.x == 650) rows[t->insert.y] = t->text;
          const auto* ins = std::get_if<cad::Insert>(&e.shape);
          if (!ins || ins->block != "sh_rest") continue;
          ++signs;
          const cad::Box b = cad::EntityExtents(k.drawing, e);
          EXPECT_TRUE(b.min.x >= 786 && b.max.x <= 836 && b.min.y >= 566 && b.max.y <= 589)
              << b.min.x << " " << b.min.y << " " << b.max.x << " " << b.max.y;
        }
        EXPECT_EQ(rows[110], c.hardness) << d.name();
        EXPECT_EQ(rows[100], c.material) << d.name();
        EXPECT_EQ(signs, c.signs) << d.name();
        for (const cad::Violation& v : k.report.violations)
          EXPECT_EQ(v.text.find("шероховатость остальных"), std::string::npos) << v.text;
      }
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

    // The template and the technical requirements: the same drawing, entity
    // for entity, on the outline's layers and in its dimensions, as the
    // reference drill's classic one; only the template's scale text may be
    // gone. Every view is drawn from the drill's geometry, not as the classic
    // figures (the tests after this one and FittedSections hold them).
    auto counts = [](const CheckedDrawing& checked) {
      const cad::Drawing& dr = checked.drawing;
      std::map<std::string, int> n;
      for (std::size_t i = dr.templateEntities; i < dr.entities.size(); ++i) {
        const cad::Entity& e = dr.entities[i];
        bool ownView = false;
        for (const cad::SheetPart& part : checked.parts)
          ownView = ownView || ((part.name == "главный вид" || part.name == "вид B") && e.handle >= part.first &&
                                e.handle < part.end);
        if (ownView) continue;
        const int stage = checked.run.stageOf(e.handle);
        if (stage >= 0 && checked.run.stages[stage].name.rfind("section-", 0) == 0) continue;
        if (e.layer != "Razmery" && e.layer != "Text") ++n[e.layer + " " + std::to_string(e.shape.index())];
        if (std::holds_alternative<cad::Dimension>(e.shape) || std::holds_alternative<cad::Insert>(e.shape))
          ++n["kind " + std::to_string(e.shape.index())];
      }
      return n;
    };
    // The fitted sheet adds one insert: the remaining surfaces' roughness.
    std::map<std::string, int> expected = counts(reference);
    ++expected["kind " + std::to_string(cad::Shape(cad::Insert{}).index())];
    EXPECT_EQ(counts(f), expected) << d.name();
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
    EXPECT_TRUE(has("3. Не допускается замена материала на сталь У12А.")) << d.name();
    // The scale cell (x 818…836, y 25…40) holds the main view's scale alone.
    std::vector<std::string> inCell;
    for (const cad::Entity& e : f.drawing.entities)
      if (const auto* t = std::get_if<cad::Text>(&e.shape))
        if (t->insert.x > 818 && t->insert.x < 836 && t->insert.y > 25 && t->insert.y < 40) inCell.push_back(t->text);
    EXPECT_EQ(inCell, std::vector<std::string>{ScaleText(fitted.scales.main, sep)}) << d.name();
  }
}


// The main view and view B of the fitted drawing are drawn from the drill's
// geometry, over the range and beyond it: their outlines closed and
// uncrossed, every dimension's drawn value at the view's scale its text's
// (linear within 0,5 % or 0,05 mm of the part, angles within 0,2°), the
// section marks А at the cut 7·р3/12 from the tip and the marks Б on the
// plane of section Б-Б; the texts with «R», the minute sign and the
// deviations in the separator of their nominals.
TEST(FittedLayout, MainViewAndViewBAreDrawnAsTheirDimensionsSay) {
  std::vector<test::SweepDrill> drills = test::SweepDrills();
  for (const test::SweepDrill& beyond : {test::SweepDrill{0.05, 0.2}, test::SweepDrill{0.1, 3},
                                         test::SweepDrill{3, 60}, test::SweepDrill{80, 200},
                                         test::SweepDrill{120, 2400}})
    drills.push_back(beyond);
  for (const test::SweepDrill& d : drills)
    for (char sep : {',', '.'}) {
      const std::string name = d.name() + " separator " + sep;
      const Sizes s = CalculateSizes(d.diameter, d.depth);
      const geometry::DrillGeometry g = geometry::BuildDrillGeometry(s);
      const ChosenDrawing fitted = BuildChosenDrawing(s, NewDrillTexts(), sep, DrawingLayout::Fitted);
      const CheckedDrawing f = CheckDrawingScript(fitted.script, fitted.stages);
      std::vector<cad::SheetPart> own;
      for (const cad::SheetPart& p : f.parts)
        if (p.name == "главный вид" || p.name == "вид B") own.push_back(p);
      ASSERT_EQ(own.size(), 2u) << name;
      // The sheet check knows both cutting places from the stages, and finds
      // both pairs of marks on them, turned along them.
      ASSERT_EQ(own[1].cuts.size(), 1u) << name;
      EXPECT_EQ(own[1].cuts.front().section, "сечение Б-Б") << name;
      for (const cad::Violation& v : cad::SectionMarkViolations(f.drawing, own)) ADD_FAILURE() << name << ": " << v.text;
      // Beyond the range a neck of no thickness (р6 over р5/2), a shank too
      // short for its two chamfers or a blade not shorter than the neck make
      // outlines that cross, as the model says; every other drill's are
      // closed and uncrossed.
      bool overlapping = false;
      for (const geometry::GeometryIssue& issue : g.violations)
        overlapping = overlapping || issue.code == "shank-length" || issue.code == "blade-length" || issue.code == "neck";
      if (!overlapping)
        for (const cad::Violation& v : cad::OutlineViolations(f.drawing, own)) ADD_FAILURE() << name << ": " << v.text;
      // Where the sizes make no part (a blade written as 0 long, a fillet
      // longer than the blade), the model itself cannot draw every size.
      bool drawable = true;
      for (const geometry::View* view : {&g.mainView, &g.viewB})
        for (const geometry::Dimension& dim : view->dimensions)
          drawable = drawable && std::abs(geometry::Measured(dim) - dim.value) <= 1e-9 * (1 + std::abs(dim.value));
      if (drawable)
        for (const cad::Violation& v : cad::DimensionViolations(f.drawing, own))
          ADD_FAILURE() << name << ": " << v.text;

      // Every dimension of the two views is one the rule measures, with its
      // notation; the outline's box and axis give where the marks must be.
      const std::string plus05 = std::string("+0") + sep + "5^";
      for (std::size_t v = 0; v < 2; ++v) {
        int measured = 0;
        double left = 1e300, axisY = 0, tip = 0;
        std::vector<const cad::Insert*> marks;
        for (const cad::Entity& e : f.drawing.entities) {
          if (e.handle < own[v].first || e.handle >= own[v].end) continue;
          if (const auto* dim = std::get_if<cad::Dimension>(&e.shape)) {
            if (v == 0 && dim->text.find("h14") != std::string::npos) tip = dim->p1.x;
            ASSERT_TRUE(cad::DimensionTextValue(dim->text)) << name << ": " << dim->text;
            ++measured;
            if (dim->kind == cad::DimKind::Radius) EXPECT_EQ(dim->text.rfind("R", 0), 0u) << name << ": " << dim->text;
            if (dim->kind == cad::DimKind::Angular)
              EXPECT_NE(dim->text.find("%%d%%p20'"), std::string::npos) << name << ": " << dim->text;
            if (dim->text.find("\\S +") != std::string::npos && dim->text.find("+0,2") == std::string::npos &&
                dim->text.find("+0.2") == std::string::npos)
              EXPECT_NE(dim->text.find(plus05), std::string::npos) << name << ": " << dim->text;
          }
          if (const auto* l = std::get_if<cad::Line>(&e.shape)) {
            if (e.layer == "Osnovnie") left = std::min({left, l->a.x, l->b.x});
            if (e.layer == "Osevie") axisY = l->a.y;
          }
          if (const auto* ins = std::get_if<cad::Insert>(&e.shape))
            if (ins->block == "a1" || ins->block == "a2" || ins->block == "b1" || ins->block == "b2")
              marks.push_back(ins);
        }
        const bool fillet = g.mainView.dimension("р8") != nullptr;
        // (A blade written as 0 long has no lip for view B's angle.)
        EXPECT_EQ(measured, v == 0 ? (fillet ? 8 : 7) : (g.bladeLength > 0 ? 2 : 1)) << name;
        ASSERT_EQ(marks.size(), 2u) << name;
        if (v == 0) {
          const double cutX = tip + fitted.scales.main * g.sectionAAx;
          for (const cad::Insert* m : marks) EXPECT_NEAR(m->insert.x, cutX, 1e-6 * (1 + std::abs(cutX))) << name;
        } else {
          const double B = fitted.scales.viewB;
          const cad::Point at{left + B * g.sectionBBAt.x, axisY + B * g.sectionBBAt.y};
          for (const cad::Insert* m : marks) {
            const cad::Point r = m->insert - at;
            const double off = r.x * g.sectionBBDirection.y - r.y * g.sectionBBDirection.x;
            EXPECT_NEAR(off, 0, 1e-6 * (1 + std::abs(at.x) + std::abs(at.y))) << name << " " << m->block;
          }
        }
      }
    }
}

// A mark Б of the fitted sheet moved off the plane of Б-Б, or turned across
// it, is named by the whole check, gross; the sheet as drawn has none.
TEST(FittedLayout, CheckNamesAMarkBMovedOffItsPlane) {
  const ChosenDrawing fitted = BuildChosenDrawing(CalculateSizes(2.5, 14), NewDrillTexts(), ',', DrawingLayout::Fitted);
  const CheckedDrawing drawn = CheckDrawingScript(fitted.script, fitted.stages);
  EXPECT_EQ(drawn.report.text().find("знак сечения не на месте"), std::string::npos) << drawn.report.text();
  struct Case {
    const char* name;
    double off, turn;  // mm on the sheet across the plane; degrees
    const char* says;
  } cases[] = {
      {"moved 1 mm off", 1, 0, " в 1 мм от места, которое показывает сечение Б-Б"},
      {"turned 20°", 0, 20, " повёрнут на 20° к линии места, которое показывает сечение Б-Б"},
  };
  for (const Case& c : cases) {
    cad::Drawing d = drawn.drawing;
    const cad::SectionCut& cut = drawn.parts[1].cuts.at(0);
    const cad::Point along = cut.b - cut.a;
    const cad::Point across = cad::Point{-along.y, along.x} * (1 / cad::Length(along));
    int moved = 0;
    for (cad::Entity& e : d.entities)
      if (auto* ins = std::get_if<cad::Insert>(&e.shape); ins && ins->block == "b2") {
        ins->insert = ins->insert + across * c.off;
        ins->rotation += c.turn;
        ++moved;
      }
    ASSERT_EQ(moved, 1) << c.name;
    const cad::SheetReport report = cad::CheckSheet(d, drawn.parts, cad::A1Sheet(), cad::SheetRules::All);
    std::vector<const cad::Violation*> away;
    for (const cad::Violation& v : report.violations)
      if (v.rule == cad::Rule::SectionMarkAway) away.push_back(&v);
    ASSERT_EQ(away.size(), 1u) << c.name << ":\n" << report.text();
    EXPECT_EQ(away.front()->severity, cad::Severity::Gross);
    EXPECT_EQ(away.front()->line().rfind("грубое: знак сечения не на месте — вид B: знак «b2» #", 0), 0u)
        << away.front()->line();
    EXPECT_NE(away.front()->text.find(c.says), std::string::npos) << away.front()->text;
  }
}

}  // namespace
}  // namespace virdal
