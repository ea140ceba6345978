#include "drawing/DrawingScript.h"

#include "drawing/DrillGeometry.h"
#include "drawing/Stages.h"
#include "common/Utf8.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace virdal {

namespace {

void CheckField(std::string_view text, const char* column, const char* title) {
  std::size_t position = 1;  // in characters, as the user counts them
  for (std::size_t i = 0; i < text.size(); ++position) {
    std::uint32_t cp = 0;
    const std::size_t n = DecodeUtf8(text, i, cp);
    if (n == 0)
      throw std::invalid_argument(std::string("Поле «") + column + "» (" + title +
                                  ") содержит байты, не являющиеся текстом UTF-8 (символ " +
                                  std::to_string(position) +
                                  "): исправьте значение в таблице сверл");
    // C0 controls, DEL and C1 controls: a carriage return or a line feed
    // would end the answer and type the rest as commands.
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      char code[8];
      std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(cp));
      throw std::invalid_argument(std::string("Поле «") + column + "» (" + title +
                                  ") содержит управляющий символ U+" + code + " (символ " +
                                  std::to_string(position) +
                                  "), его нельзя передать в командную строку САПР: "
                                  "исправьте значение в таблице сверл");
    }
    i += n;
  }
}

}  // namespace

void CheckPartTexts(const PartTexts& t) {
  CheckField(t.обозначение_детали, "обозначение_детали", "обозначение детали");
  CheckField(t.наименование_детали, "наименование_детали", "наименование детали");
  CheckField(t.наименование_и_марка_материала, "наименование_и_марка_материала",
             "наименование и марка материала");
  CheckField(t.код_материала, "код_материала", "код материала");
  CheckField(t.масса_детали, "масса_детали", "масса детали");
}

double SectionAAPlace(const Sizes& s) { return geometry::BuildDrillGeometry(s).sectionAAx; }

SheetPlan ClassicPlan(const Sizes& s) {
  SheetPlan plan;
  plan.main = ClassicMainView(s);
  plan.viewB = ClassicViewB(s);
  plan.sectionAA = ClassicSectionAA(s);
  plan.sectionBB = ClassicSectionBB(s);
  return plan;
}

std::string BuildDrawingScript(const Sizes& sizes, const PartTexts& texts, char decimalSeparator,
                               const SheetPlan& plan, DrawingScriptStages& stages) {
  CheckPartTexts(texts);
  std::string script;
  script.reserve(12 * 1024);
  ScriptWriter w(script, decimalSeparator);
  ScriptPen pen(w);
  const char sep = decimalSeparator;
  auto begin = [&](sheet::Stage stage, double scale) {
    DrawingScriptStage& st = stages[static_cast<std::size_t>(stage)];
    st = {};
    st.name = sheet::InfoOf(stage).id.data();
    st.begin = script.size();
    st.stage = stage;
    st.scale = scale;
    return &st;
  };
  begin(sheet::Stage::MainViewOutline, plan.main.frame.M);
  WriteMainViewOutline(pen, sizes, plan.main);
  // The main view marks section A-A where the model cuts it: across the axis
  // at its distance from the tip (the frame's origin is the shank's end).
  DrawingScriptStage* dims = begin(sheet::Stage::MainViewDimensions, plan.main.frame.M);
  const ViewFrame& f = plan.main.frame;
  const double cutX = f.X0 + f.M * (SectionAAPlace(sizes) - sizes.р4);
  dims->marksCut = true;
  dims->cut = {sheet::Stage::SectionAA, cutX, f.Y0, cutX, f.Y0 + 1};
  WriteMainViewDimensions(pen, sep, sizes, plan.main);
  // View B marks section Б-Б along the model's plane through the cutting
  // lip, in either layout (the classic one puts its marks by its own
  // figures: the check then tells how far they are from that plane).
  DrawingScriptStage* viewB = begin(sheet::Stage::ViewB, plan.viewB.frame.M);
  const ModelView vb = ViewBModelOf(sizes, plan.viewB.frame);
  viewB->marksCut = true;
  viewB->cut = {sheet::Stage::SectionBB, vb.planeAt.x, vb.planeAt.y, vb.planeAt.x + vb.planeDirection.x,
                vb.planeAt.y + vb.planeDirection.y};
  WriteViewB(pen, sep, sizes, plan.viewB);
  begin(sheet::Stage::SectionAA, plan.sectionAA.frame.M);
  WriteSectionAA(pen, sep, sizes, plan.sectionAA);
  begin(sheet::Stage::SectionBB, plan.sectionBB.frame.M);
  WriteSectionBB(pen, sep, sizes, plan.sectionBB);
  begin(sheet::Stage::Texts, 0);
  WriteTitleBlockTexts(pen, texts, plan.texts);
  return script;
}

std::string BuildDrawingScript(const Sizes& sizes, const PartTexts& texts, char decimalSeparator,
                               DrawingScriptStages& stages) {
  return BuildDrawingScript(sizes, texts, decimalSeparator, ClassicPlan(sizes), stages);
}

std::string BuildDrawingScript(const Sizes& sizes, const PartTexts& texts, char decimalSeparator) {
  DrawingScriptStages stages;
  return BuildDrawingScript(sizes, texts, decimalSeparator, stages);
}

}  // namespace virdal
