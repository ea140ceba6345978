/*
 * Builds a drill's drawing script in the classic or the fitted layout and checks the result on a
 * copy of the engine's template. BuildChosenDrawing picks the layout: classic uses one script as
 * built, fitted a short search that plans, scripts and checks until nothing is found or the tries
 * run out. A check runs the script stage by stage, groups the drawn entities into sheet parts and
 * hands both to the sheet check. The best fitted run stays in the ChosenDrawing for
 * CheckChosenDrawing and TakeDrawingOnCheckTemplate; the latter can take it away, after which a
 * check runs the script again.
 */
#include "app/DrawingLayout.h"

#include "drawing/DrillGeometry.h"
#include "app/EngineSheetMeasure.h"
#include "drawing/FittedLayout.h"
#include "drawing/SheetContract.h"
#include "drawing/Stages.h"
#include "cad/Interpreter.h"
#include "cad/Template.h"

#include <cctype>
#include <stdexcept>

namespace virdal {

namespace {

// Keeps the order of the stages and passes on only name and begin; the scale and the cut marks are
// read later by PartsOf.
std::vector<cad::ScriptStage> ScriptStagesOf(const DrawingScriptStages& stages) {
  std::vector<cad::ScriptStage> out;
  for (const DrawingScriptStage& s : stages) out.push_back({s.name, s.begin});
  return out;
}

// Whether the classic drawing surely breaks the gross rules, told without
// drawing it: a corner of the main view's or view B's outline, drawn there
// by a line of its own, lies outside the drawing field, so that the check
// would name that line. False says nothing: the drawing is then checked.
bool ClassicOutlineLeavesField(const Sizes& s) {
  const SheetPlan plan = ClassicPlan(s);
  const cad::Box field = cad::A1Sheet().field;
  auto outside = [&](Point p) {
    // Written as a negated inside test so that a NaN coordinate counts as outside; a point exactly
    // on the border is inside.
    return !(p.x >= field.min.x && p.x <= field.max.x && p.y >= field.min.y && p.y <= field.max.y);
  };
  const MainViewPoints m = MainViewPointsOf(s, plan.main.frame);
  for (const Point& p : {m.PM1, m.PM2, m.PM3, m.PM4, m.PM5, m.PM6, m.PM7, m.PM8, m.PM9, m.PM12, m.PM13, m.PM14,
                         m.PM15, m.PM16, m.PM17, m.PM18, m.PM19})
    if (outside(p)) return true;
  const ViewBPoints b = ViewBPointsOf(s, plan.viewB.frame);
  for (const Point& p : {b.PV1, b.PV2, b.PV3, b.PV4, b.PV5, b.PV6, b.PV7, b.PV8, b.PV9, b.PV10, b.PV11, b.PV14,
                         b.PV15, b.PV16, b.PV17})
    if (outside(p)) return true;
  return false;
}

}  // namespace

DrawingLayout ParseDrawingLayout(const std::string& text) {
  std::string t;
  // The cast is needed because tolower is undefined for negative values other than EOF, which
  // non-ASCII bytes give where char is signed.
  for (char c : text) t.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (t == "classic") return DrawingLayout::Classic;
  if (t == "fitted") return DrawingLayout::Fitted;
  if (t == "auto") return DrawingLayout::Auto;
  throw std::invalid_argument("раскладка листа «" + text + "» не известна: classic, fitted или auto");
}

const char* DrawingLayoutName(DrawingLayout layout) {
  switch (layout) {
    case DrawingLayout::Classic: return "classic";
    case DrawingLayout::Fitted: return "fitted";
    case DrawingLayout::Auto: return "auto";
  }
  return "auto";
}

const cad::Drawing& CheckTemplate() {
  // A function-local static is made on the first call, even with several threads calling at once.
  // It is const, so a script runs on a copy of it.
  static const cad::Drawing templ = cad::MakeTemplate();
  return templ;
}

namespace {

// Neighbouring stages with the same part name and touching entity ranges become one part: 0–10 and
// 10–25 give 0–25. A gap or another part between them starts a new part, so a name can occur
// twice. Without `stages` no scale or cut is filled in.
std::vector<cad::SheetPart> PartsOf(const cad::StagedRun& run, const DrawingScriptStages* stages) {
  std::vector<cad::SheetPart> parts;
  for (const cad::StageEntities& s : run.stages) {
    sheet::Stage stage{};
    const bool known = sheet::StageOf(s.name, stage);
    const sheet::StageInfo* info = known ? &sheet::InfoOf(stage) : nullptr;
    // The enum's value is the index, so the array must keep the enum's order.
    const DrawingScriptStage* built = known && stages ? &(*stages)[static_cast<std::size_t>(stage)] : nullptr;
    // A stage the table does not know still forms a part, under this name and as neither view nor
    // section.
    const std::string name = info ? std::string(info->part) : "сценарий";
    if (!parts.empty() && parts.back().name == name && parts.back().end == s.first) {
      parts.back().end = s.end;
    } else {
      cad::SheetPart p;
      p.name = name;
      p.first = s.first;
      p.end = s.end;
      p.view = info && info->view;
      p.section = info && info->section;
      parts.push_back(std::move(p));
    }
    if (!built) continue;
    cad::SheetPart& p = parts.back();
    // In a merged part a later stage with a scale replaces the earlier scale; a stage without one
    // leaves it alone.
    if (built->scale > 0) p.scale = built->scale;
    if (built->marksCut) {
      const bool a = built->cut.section == sheet::Stage::SectionAA;
      cad::SectionCut cut;
      // The name comes from the same table as the parts' names, so the cut and the part of its
      // section carry the same text.
      cut.section = std::string(sheet::InfoOf(built->cut.section).part);
      cut.marks = a ? std::vector<std::string>{std::string(sheet::kBlockSectionAAbove),
                                               std::string(sheet::kBlockSectionABelow)}
                    : std::vector<std::string>{std::string(sheet::kBlockSectionBAbove),
                                               std::string(sheet::kBlockSectionBBelow)};
      cut.a = {built->cut.ax, built->cut.ay};
      cut.b = {built->cut.bx, built->cut.by};
      p.cuts.push_back(std::move(cut));
    }
  }
  return parts;
}

std::vector<std::string> PartViolations(const Sizes& sizes) {
  std::vector<std::string> out;
  for (const geometry::GeometryIssue& issue : geometry::BuildDrillGeometry(sizes).violations)
    out.push_back(issue.message);
  return out;
}

}  // namespace

std::vector<cad::SheetPart> SheetParts(const cad::StagedRun& run) { return PartsOf(run, nullptr); }

std::vector<cad::SheetPart> SheetParts(const cad::StagedRun& run, const DrawingScriptStages& stages) {
  return PartsOf(run, &stages);
}

CheckedDrawing CheckDrawingScript(const std::string& script, const DrawingScriptStages& stages, bool strict,
                                  bool firstGrossOnly, cad::SheetRules rules) {
  CheckedDrawing c;
  c.drawing = CheckTemplate();
  // The order is fixed: the run yields the entity ranges, the parts are made from them, and the
  // check needs both.
  c.run = cad::RunScriptInStages(c.drawing, script, ScriptStagesOf(stages));
  c.parts = SheetParts(c.run, stages);
  // The strict check takes no account of `firstGrossOnly`.
  c.report = strict ? cad::CheckSheet(c.drawing, c.parts, cad::A1Sheet(), rules)
                    : cad::CheckSheetGross(c.drawing, c.parts, cad::A1Sheet(), firstGrossOnly, rules);
  return c;
}

cad::Drawing TakeDrawingOnCheckTemplate(ChosenDrawing& chosen) {
  // Only a sole owner may move the drawing out: copies of a ChosenDrawing share the run, and
  // another holder would be left with an emptied drawing.
  if (chosen.placementChecked && chosen.placementChecked.use_count() == 1) {
    cad::Drawing drawing = std::move(chosen.placementChecked->drawing);
    chosen.placementChecked.reset();
    return drawing;
  }
  cad::Drawing drawing = CheckTemplate();
  cad::RunScript(drawing, chosen.script);
  return drawing;
}

CheckedDrawing CheckChosenDrawing(const ChosenDrawing& chosen) {
  CheckedDrawing c;
  if (chosen.placementChecked) {
    // Copied because `chosen` is const and its run may be shared. The report already holds the
    // findings of the placement rules; the others are appended.
    c = *chosen.placementChecked;
    for (cad::Violation& v : cad::CheckSheetDrawing(c.drawing, c.parts).violations)
      c.report.violations.push_back(std::move(v));
  } else {
    c = CheckDrawingScript(chosen.script, chosen.stages);
  }
  std::vector<cad::Violation> part;
  for (const std::string& message : chosen.partViolations) {
    cad::Violation v;
    v.severity = cad::Severity::Gross;
    v.rule = cad::Rule::PartImpossible;
    v.text = "сверло не может быть таким, как на чертеже — " + message;
    part.push_back(std::move(v));
  }
  c.report.violations.insert(c.report.violations.begin(), part.begin(), part.end());
  return c;
}

std::string PartViolationsNote(const ChosenDrawing& chosen) {
  if (chosen.partViolations.empty()) return {};
  std::string text = "Сверло не может быть таким, как на чертеже: ";
  for (std::size_t i = 0; i < chosen.partViolations.size(); ++i)
    text += (i ? "; " : "") + chosen.partViolations[i];
  return text + ".";
}

std::string DescribeScales(const DrawingScales& s, char sep) {
  std::string out = "главный вид " + ScaleText(s.main, sep) + ", вид B " + ScaleText(s.viewB, sep);
  // Equal section scales share one phrase; otherwise each section is named with its own.
  if (s.sectionAA == s.sectionBB) return out + ", сечения A-A и Б-Б " + ScaleText(s.sectionAA, sep);
  return out + ", сечение A-A " + ScaleText(s.sectionAA, sep) + ", сечение Б-Б " + ScaleText(s.sectionBB, sep);
}

ChosenDrawing BuildChosenDrawing(const Sizes& sizes, const PartTexts& texts, char sep, DrawingLayout requested,
                                 bool checkClassic) {
  ChosenDrawing c;
  c.partViolations = PartViolations(sizes);
  if (requested != DrawingLayout::Fitted) {
    c.script = BuildDrawingScript(sizes, texts, sep, c.stages);
    c.layout = DrawingLayout::Classic;
    c.scales = {5, 10, 20, 20};
    // Here an empty classicGross means "not checked", not "passed".
    if (requested == DrawingLayout::Classic && !checkClassic) return c;
    // auto needs only to know whether the classic drawing breaks a gross
    // rule; the windows, which name what breaks, have it checked whole.
    const bool sure = !checkClassic && ClassicOutlineLeavesField(sizes);
    if (!sure) {
      // auto alone needs one gross violation to decide; the windows name them all.
      const CheckedDrawing checked = CheckDrawingScript(c.script, c.stages, false, !checkClassic);
      c.classicGross = checked.report.violations;
      if (requested == DrawingLayout::Classic || c.classicGross.empty()) return c;
    }
    // Only auto gets here: a classic request has returned above, and a fitted one skips this
    // block.
    c.chosenByAuto = true;
  }
  // Done before the search because a fitted request has had no script built yet, so bad texts are
  // refused before any measuring.
  CheckPartTexts(texts);
  const SheetMeasureOfEngine measure(CheckTemplate());
  // The plan's own placing is checked on the engine's drawing; should the
  // check still find something, the main view's scale steps down (a few
  // times at most) and the best drawing found is kept.
  double cap = 1e9;
  // The largest size_t stands for "no drawing yet", so the first checked drawing beats it.
  std::size_t best = static_cast<std::size_t>(-1);
  for (int attempt = 0; attempt < 4; ++attempt) {
    FittedScales scales;
    const std::optional<SheetPlan> plan = FittedPlan(sizes, sep, measure, &scales, cap);
    // With no plan under this cap, a drawing found earlier is kept; if there is none, the throw
    // below follows.
    if (!plan) break;
    DrawingScriptStages stages;
    std::string script = BuildDrawingScript(sizes, texts, sep, *plan, stages);
    // The placement rules only: what the views draw does not change with
    // where they stand.
    auto checked = std::make_shared<CheckedDrawing>(
        CheckDrawingScript(script, stages, true, false, cad::SheetRules::Placement));
    // One gross violation outweighs up to 99999 strict ones: counts of 1 and 3 give 100003, worse
    // than the 40 of counts 0 and 40.
    const std::size_t score = checked->report.gross() * 100000 + checked->report.strict();
    // On a tie the earlier try stays, the one made under the looser cap.
    if (score < best) {
      best = score;
      c.script = std::move(script);
      c.stages = stages;
      c.placementChecked = std::move(checked);
      c.scales = {scales.main, scales.viewB, scales.sectionAA, scales.sectionBB};
    }
    if (score == 0) break;
    // Just under the scale used, so that the same one no longer fits the cap: 5 gives 4.999995.
    cap = scales.main * (1 - 1e-6);
  }
  if (best == static_cast<std::size_t>(-1))
    throw std::runtime_error("сверло не умещается на листе A1 ни в одном стандартном масштабе");
  c.layout = DrawingLayout::Fitted;
  return c;
}

}  // namespace virdal
