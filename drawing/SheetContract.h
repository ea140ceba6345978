#pragma once
// The A1 sheet as every part of the program knows it: the drawing field and
// the sheet's own zones, the technical requirements, the names of the
// template's layers, dimension style and blocks, and the stages the drawing
// script is made of. The template, the layouts, the title-block texts and the
// sheet check all read them from here (standard C++ only).

#include <array>
#include <cstddef>
#include <string_view>

namespace virdal::sheet {

// A rectangle on the sheet, in sheet millimetres.
struct Rect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The A1 landscape sheet and its frame (20 mm binding margin, 5 mm elsewhere):
// the drawing field is the inside of the frame.
inline constexpr Rect kSheet{0, 0, 841, 594};
inline constexpr Rect kField{20, 5, 836, 589};

// The sheet's own zones, where no view may go; named as the check's messages
// name them.
struct Zone {
  std::string_view name;
  Rect box;
};
inline constexpr Zone kTitleBlock{"основная надпись", {651, 5, 836, 60}};
inline constexpr Zone kMaterialCodeBox{"код материала", {651, 60, 716, 72}};
inline constexpr Zone kDesignationBox{"обозначение в углу листа", {20, 575, 90, 589}};
// The roughness of the remaining surfaces in the sheet's upper right corner
// (drawn on the program's own sheet; kept free on every sheet).
inline constexpr Zone kRoughnessCorner{"шероховатость остальных поверхностей", {786, 566, 836, 589}};
inline constexpr std::array<Zone, 4> kZones{kTitleBlock, kMaterialCodeBox, kDesignationBox, kRoughnessCorner};

// The title block's scale cell and the template's text in it.
inline constexpr Rect kScaleCell{818, 25, 836, 40};
inline constexpr std::string_view kTemplateScale = "5:1";

// The technical requirements: four lines above the title block, left-aligned
// at x 650, 10 mm apart from y 130 down, 4,5 mm high. The first two name the
// drill's р1 and р5; the last two are fixed. The classic script keeps the
// texts it has always written; the program's own drawing writes them mended.
inline constexpr double kRequirementX = 650;
inline constexpr std::array<double, 4> kRequirementY{130, 120, 110, 100};
inline constexpr double kRequirementHeight = 4.5;
inline constexpr std::string_view kClassicHardness = "2. HRCз 58..62.";  // Latin HRC, Cyrillic з
inline constexpr std::string_view kClassicMaterial = "3. Не допускается замена материала на стальУ12А.";
inline constexpr std::string_view kHardness = "2. HRCэ 58…62.";
inline constexpr std::string_view kMaterial = "3. Не допускается замена материала на сталь У12А.";

// The template's layers.
inline constexpr std::string_view kLayerSheet = "0";
inline constexpr std::string_view kLayerContour = "Osnovnie";
inline constexpr std::string_view kLayerAxis = "Osevie";
inline constexpr std::string_view kLayerDimensions = "Razmery";
inline constexpr std::string_view kLayerAuxiliary = "Vspomogatelnie";  // break lines, thin lines
inline constexpr std::string_view kLayerHatch = "Shtrichovka";
inline constexpr std::string_view kLayerText = "Text";

// The template's dimension style.
inline constexpr std::string_view kDimStyle = "Den_stil";

// The template's blocks: roughness marks, the view arrow, the section marks
// and the roughness of the remaining surfaces (the sign, its value and «(√)»).
inline constexpr std::string_view kBlockRoughness04 = "sh0_4";
inline constexpr std::string_view kBlockRoughness08 = "sh0_8";
inline constexpr std::string_view kBlockViewArrow = "b";
inline constexpr std::string_view kBlockSectionAAbove = "a1";
inline constexpr std::string_view kBlockSectionABelow = "a2";
inline constexpr std::string_view kBlockSectionBAbove = "b1";
inline constexpr std::string_view kBlockSectionBBelow = "b2";
inline constexpr std::string_view kBlockRoughnessRest = "sh_rest";
inline constexpr std::string_view kRoughnessRestValue = "Ra 3,2";
// The remaining surfaces' sign: its base point (the sign's tip) in the corner.
inline constexpr double kRoughnessRestX = 796, kRoughnessRestY = 571;

// The stages of the drawing script, in the order it is written, and the part
// of the sheet each makes.
enum class Stage { MainViewOutline, MainViewDimensions, ViewB, SectionAA, SectionBB, Texts };
inline constexpr std::size_t kStageCount = 6;

struct StageInfo {
  Stage stage;
  std::string_view id;    // the stage's name in the script's stage list
  std::string_view part;  // the part of the sheet, as the check's messages name it
  bool view;              // a view (outline, dimensions, symbols, caption)
  bool section;           // a section: hatched
};
inline constexpr std::array<StageInfo, kStageCount> kStages{{
    {Stage::MainViewOutline, "main-view-outline", "главный вид", true, false},
    {Stage::MainViewDimensions, "main-view-dimensions", "главный вид", true, false},
    {Stage::ViewB, "view-b", "вид B", true, false},
    {Stage::SectionAA, "section-a-a", "сечение A-A", true, true},
    {Stage::SectionBB, "section-b-b", "сечение Б-Б", true, true},
    {Stage::Texts, "texts", "технические требования и основная надпись", false, false},
}};

constexpr const StageInfo& InfoOf(Stage s) { return kStages[static_cast<std::size_t>(s)]; }

// The stage of a stage list's name; false for a name that is none.
constexpr bool StageOf(std::string_view id, Stage& out) {
  for (const StageInfo& i : kStages)
    if (i.id == id) {
      out = i.stage;
      return true;
    }
  return false;
}

// How far a section mark's base point may stand from its cutting line, in
// sheet millimetres, and how far its stroke may turn away from that line's
// direction, in degrees.
inline constexpr double kSectionMarkTolerance = 0.5;
inline constexpr double kSectionMarkTurnTolerance = 3;

}  // namespace virdal::sheet
