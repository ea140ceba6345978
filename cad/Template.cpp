// The content of the drawing template: an A1 landscape sheet in the Russian
// drawing standards (frame and title block of ГОСТ 2.104, roughness marks of
// ГОСТ 2.309, dimension style after ГОСТ 2.307).

#include "cad/Template.h"

#include "cad/Dxf.h"
#include "drawing/SheetContract.h"
#include "cad/TextMetrics.h"

#include <cmath>
#include <filesystem>

namespace virdal::cad {

namespace {

constexpr int kThick = 50;  // outlines and frame, 0.5 mm
constexpr int kThin = 25;   // everything else, 0.25 mm

Entity LineOn(const std::string& layer, Point a, Point b, int weight) {
  Entity e;
  e.layer = layer;
  e.lineWeight = weight;
  e.shape = Line{a, b};
  return e;
}

Entity TextOn(const std::string& layer, Point at, double height, const std::string& text, double rotation = 0) {
  Entity e;
  e.layer = layer;
  Text t;
  t.insert = at;
  t.align = at;
  t.height = height;
  t.rotation = rotation;
  t.text = text;
  t.style = kDraftingStyle;
  t.widthFactor = kDraftingWidthFactor;  // as the text command takes it from the style
  e.shape = t;
  return e;
}

Entity SolidOn(std::vector<Point> corners) {
  Entity e;
  e.layer = "0";
  e.colour = kColourByBlock;
  e.shape = Solid{std::move(corners)};
  return e;
}

// Block entities lie on layer 0 with colour, line type and weight ByBlock, so
// that an insert takes the properties of the layer it is inserted on.
Entity InBlock(Entity e) {
  e.layer = "0";
  e.colour = kColourByBlock;
  e.lineType = kLineTypeByBlock;
  if (e.lineWeight == kWeightByLayer) e.lineWeight = kWeightByBlock;
  return e;
}

// A roughness mark: the sign's tip at the block's base point, on the surface;
// the short leg at 120°, the long one at 60°, a shelf over the value.
Block RoughnessMark(const std::string& name, const std::string& value) {
  Block b;
  b.name = name;
  const double h = 3.5;  // height of the short leg's top: the text height
  const Point tip{0, 0};
  const Point shortTop = Direction(120) * (h / std::sin(60 * 3.14159265358979323846 / 180));
  const Point longTop = Direction(60) * (2 * h / std::sin(60 * 3.14159265358979323846 / 180));
  b.entities.push_back(InBlock(LineOn("0", tip, shortTop, kWeightByBlock)));
  b.entities.push_back(InBlock(LineOn("0", tip, longTop, kWeightByBlock)));
  const double shelfLength = 15;
  b.entities.push_back(InBlock(LineOn("0", longTop, longTop + Point{shelfLength, 0}, kWeightByBlock)));
  b.entities.push_back(InBlock(TextOn("0", longTop + Point{1, 1}, 2.5, value)));
  return b;
}

// The roughness of the remaining surfaces (ГОСТ 2.309), for the sheet's
// upper right corner: the sign half as large again as the marks on the
// views, its value over the shelf, and «(√)» after it — the sign without a
// value in brackets, saying that the surfaces marked on the views differ.
Block RemainingRoughness(const std::string& name, const std::string& value) {
  Block b;
  b.name = name;
  const double h = 5;
  const double sin60 = std::sin(60 * 3.14159265358979323846 / 180);
  const Point longTop = Direction(60) * (2 * h / sin60);
  b.entities.push_back(InBlock(LineOn("0", {0, 0}, Direction(120) * (h / sin60), kWeightByBlock)));
  b.entities.push_back(InBlock(LineOn("0", {0, 0}, longTop, kWeightByBlock)));
  const double shelf = 15;
  b.entities.push_back(InBlock(LineOn("0", longTop, longTop + Point{shelf, 0}, kWeightByBlock)));
  b.entities.push_back(InBlock(TextOn("0", longTop + Point{1, 1}, 3.5, value)));
  // «(√)»: brackets 5 mm high around a small sign of 3,5 mm.
  const double x = longTop.x + shelf + 2;
  b.entities.push_back(InBlock(TextOn("0", {x, 0}, 5, "(")));
  const Point tip{x + 3.4, 0.5};
  const double hs = 3.5;
  b.entities.push_back(InBlock(LineOn("0", tip, tip + Direction(120) * (hs / sin60), kWeightByBlock)));
  b.entities.push_back(InBlock(LineOn("0", tip, tip + Direction(60) * (2 * hs / sin60), kWeightByBlock)));
  b.entities.push_back(InBlock(TextOn("0", {tip.x + 4.6, 0}, 5, ")")));
  return b;
}

// A filled arrowhead with its tip at `tip`, pointing along `dir` (unit).
Entity Arrowhead(Point tip, Point dir, double length = 5, double width = 1.6) {
  const Point back = tip - dir * length;
  const Point n{-dir.y, dir.x};
  return SolidOn({tip, back + n * (width / 2), back - n * (width / 2)});
}

// The view arrow of view B: it points down at the part from above; the
// letter stands beside the shaft.
Block ViewArrow(const std::string& name, const std::string& letter) {
  Block b;
  b.name = name;
  b.entities.push_back(InBlock(LineOn("0", {0, 20}, {0, 5}, kWeightByBlock)));
  b.entities.push_back(Arrowhead({0, 0}, {0, -1}, 6, 2));
  b.entities.push_back(InBlock(TextOn("0", {3, 12}, 7, letter)));
  return b;
}

// A section line's end: a thick stroke toward the part (down from the base
// point when `above`, up when not), an arrow at the outer end pointing the way
// the section is looked at (to the left), and the section's letter.
Block SectionMark(const std::string& name, const std::string& letter, bool above) {
  Block b;
  b.name = name;
  const double s = above ? -1 : 1;
  Entity stroke = InBlock(LineOn("0", {0, 0}, {0, 12 * s}, 70));
  b.entities.push_back(stroke);
  b.entities.push_back(InBlock(LineOn("0", {0, 0}, {-9, 0}, kWeightByBlock)));
  b.entities.push_back(Arrowhead({-15, 0}, {-1, 0}, 6, 2));
  b.entities.push_back(InBlock(TextOn("0", {-14, above ? 2.5 : -9.5}, 7, letter)));
  return b;
}

void Rectangle(Drawing& d, Point a, Point b, int weight) {
  d.add(LineOn("0", {a.x, a.y}, {b.x, a.y}, weight));
  d.add(LineOn("0", {b.x, a.y}, {b.x, b.y}, weight));
  d.add(LineOn("0", {b.x, b.y}, {a.x, b.y}, weight));
  d.add(LineOn("0", {a.x, b.y}, {a.x, a.y}, weight));
}

// The sheet: outer trim line, the frame (20 mm binding margin, 5 mm
// elsewhere), the main title block, form 1, 185 × 55 at the lower right
// corner of the frame, the material code box above its left part, and the
// designation box, 70 × 14, upside down at the upper left corner.
void Sheet(Drawing& d) {
  Rectangle(d, {sheet::kSheet.x0, sheet::kSheet.y0}, {sheet::kSheet.x1, sheet::kSheet.y1}, kThin);
  Rectangle(d, {sheet::kField.x0, sheet::kField.y0}, {sheet::kField.x1, sheet::kField.y1}, kThick);

  const sheet::Rect& block = sheet::kTitleBlock.box;
  const double x0 = block.x0, y0 = block.y0, x1 = block.x1, y1 = block.y1;
  Rectangle(d, {x0, y0}, {x1, y1}, kThick);
  // Left part: 11 rows of 5 mm; columns 7, 10, 23, 15, 10.
  // Below the header row the first two columns are one (the signers' roles).
  d.add(LineOn("0", {x0 + 7, 30}, {x0 + 7, y1}, kThick));
  const double cols[] = {x0 + 17, x0 + 40, x0 + 55, x0 + 65};
  for (double x : cols) d.add(LineOn("0", {x, y0}, {x, y1}, kThick));
  for (int row = 1; row < 11; ++row) {
    const double y = y0 + 5 * row;
    const bool thick = y == 30 || y == 35;
    d.add(LineOn("0", {x0, y}, {x0 + 65, y}, thick ? kThick : kThin));
  }
  const char* heads[] = {"Изм.", "Лист", "№ докум.", "Подп.", "Дата"};
  const double headX[] = {x0, x0 + 7, x0 + 17, x0 + 40, x0 + 55};
  // "Изм." has a 7 mm column: a smaller height keeps it inside.
  for (int i = 0; i < 5; ++i)
    d.add(TextOn("0", {headX[i] + 0.6, 31}, i == 0 ? 2 : 2.5, heads[i]));
  const char* roles[] = {"Разраб.", "Пров.", "Т.контр.", "Н.контр.", "Утв."};
  for (int i = 0; i < 5; ++i) d.add(TextOn("0", {x0 + 0.8, 26.0 - 5 * i}, 2.5, roles[i]));

  // Right part: designation (120 × 15) on top; name (70 × 25) and material
  // (70 × 15) below it on the left; letter, mass and scale, sheets, and the
  // organisation on the right.
  d.add(LineOn("0", {x0 + 65, 45}, {x1, 45}, kThick));
  d.add(LineOn("0", {786, y0}, {786, 45}, kThick));
  d.add(LineOn("0", {x0 + 65, 20}, {x1, 20}, kThick));
  d.add(LineOn("0", {786, 40}, {x1, 40}, kThin));
  d.add(LineOn("0", {786, 25}, {x1, 25}, kThick));
  d.add(LineOn("0", {801, 25}, {801, 45}, kThick));
  d.add(LineOn("0", {818, 25}, {818, 45}, kThick));
  d.add(LineOn("0", {791, 25}, {791, 40}, kThin));
  d.add(LineOn("0", {796, 25}, {796, 40}, kThin));
  d.add(LineOn("0", {811, 20}, {811, 25}, kThin));
  d.add(TextOn("0", {789, 41}, 2.5, "Лит."));
  d.add(TextOn("0", {803, 41}, 2.5, "Масса"));
  d.add(TextOn("0", {819, 41}, 2.5, "Масштаб"));
  d.add(TextOn("0", {822, 30}, 4.5, std::string(sheet::kTemplateScale)));
  d.add(TextOn("0", {787, 21}, 2.5, "Лист"));
  d.add(TextOn("0", {812, 21}, 2.5, "Листов 1"));

  // The material code box above the left part of the title block.
  const sheet::Rect& code = sheet::kMaterialCodeBox.box;
  Rectangle(d, {code.x0, code.y0}, {code.x1, code.y1}, kThick);

  // The designation box, upside down at the upper left corner of the frame.
  const sheet::Rect& corner = sheet::kDesignationBox.box;
  Rectangle(d, {corner.x0, corner.y0}, {corner.x1, corner.y1}, kThick);
}

}  // namespace

Drawing MakeTemplate() {
  Drawing d;
  d.lineTypes.push_back({"Continuous", "Solid line", {}});
  // Dash-dot axis line, ГОСТ 2.303: 20 mm dashes, 3 mm gaps with a 1 mm
  // dash between them, at line type scale 1.
  d.lineTypes.push_back({"CENTER", "Center (ОСЕВАЯ) ____ _ ____ _", {20, -3, 1, -3}});

  auto layer = [](std::string_view name, int colour, const char* lineType, int weight) {
    return Layer{std::string(name), colour, lineType, weight, true};
  };
  d.layers = {
      layer(sheet::kLayerSheet, 7, "Continuous", kThin),
      layer(sheet::kLayerContour, 7, "Continuous", kThick),
      layer(sheet::kLayerAxis, 1, "CENTER", kThin),
      layer(sheet::kLayerDimensions, 3, "Continuous", kThin),
      layer(sheet::kLayerAuxiliary, 8, "Continuous", kThin),
      layer(sheet::kLayerHatch, 4, "Continuous", kThin),
      layer(sheet::kLayerText, 7, "Continuous", kThin),
  };
  // Both styles in the drafting font, so that whatever style a text takes,
  // every reader finds a font with Cyrillic letters.
  d.textStyles = {{"Standard", kDraftingFontFile, 0, kDraftingWidthFactor, kDraftingSlant},
                  {kDraftingStyle, kDraftingFontFile, 0, kDraftingWidthFactor, kDraftingSlant}};
  d.currentTextStyle = kDraftingStyle;

  DimStyle standard;
  standard.name = "Standard";
  standard.textStyle = kDraftingStyle;
  DimStyle den;
  den.name = std::string(sheet::kDimStyle);
  den.textHeight = 3.5;
  den.arrowSize = 3;
  den.extBeyond = 1.5;
  den.extOffset = 0;
  den.textGap = 1;
  den.textAbove = true;
  den.textStyle = kDraftingStyle;
  den.decimals = 2;
  den.decimalSeparator = ',';
  d.dimStyles = {standard, den};
  d.currentDimStyle = "Standard";

  d.blocks.push_back(RoughnessMark(std::string(sheet::kBlockRoughness04), "Ra 0,4"));
  d.blocks.push_back(RoughnessMark(std::string(sheet::kBlockRoughness08), "Ra 0,8"));
  d.blocks.push_back(ViewArrow(std::string(sheet::kBlockViewArrow), "B"));
  d.blocks.push_back(SectionMark(std::string(sheet::kBlockSectionAAbove), "A", true));
  d.blocks.push_back(SectionMark(std::string(sheet::kBlockSectionABelow), "A", false));
  d.blocks.push_back(SectionMark(std::string(sheet::kBlockSectionBAbove), "Б", true));
  d.blocks.push_back(SectionMark(std::string(sheet::kBlockSectionBBelow), "Б", false));
  d.blocks.push_back(RemainingRoughness(std::string(sheet::kBlockRoughnessRest), std::string(sheet::kRoughnessRestValue)));

  d.lineTypeScale = 1;
  d.limitsMin = {0, 0};
  d.limitsMax = {sheet::kSheet.x1, sheet::kSheet.y1};
  Sheet(d);
  d.currentLayer = "0";
  d.templateEntities = d.entities.size();
  return d;
}

Drawing OpenTemplate(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::u8path(path), ec))
    throw DxfError("Шаблон чертежа «" + path + "» не найден.");
  Drawing d;
  try {
    d = ReadDxf(path);
  } catch (const DxfError& e) {
    throw DxfError("Шаблон чертежа «" + path + "» не читается: " + e.what());
  }
  d.templateEntities = d.entities.size();
  return d;
}

}  // namespace virdal::cad
