#pragma once
// The six stages of the drawing script, one source each, in the order the
// builder appends them. Each view stage draws its outline from the sizes at
// its frame (origin and scale) and puts its dimensions, symbols and caption
// where its placement says: the classic placement is the fixed sheet layout,
// the fitted one is chosen for the drill at hand (FittedLayout.cpp).
// The other numbers in them (fractions of a size, offsets of a few sheet
// units for texts, leaders and break lines) are the proportions this
// drawing has always been drawn with, kept digit for digit.

#include "drawing/DrawingScript.h"
#include "drawing/DrillGeometry.h"
#include "drawing/Pen.h"
#include "drawing/ScriptWriter.h"
#include "drawing/SheetContract.h"

#include <string>
#include <vector>

namespace virdal {

// Origin of a view on the sheet and its scale: a length s of the drill is
// drawn M·s long.
struct ViewFrame {
  double X0 = 0, Y0 = 0, M = 1;
};

// A point of the part (millimetres, the view's own axes) on the sheet.
inline Point OnSheet(const ViewFrame& f, geometry::Vec2 v) { return {f.X0 + f.M * v.x, f.Y0 + f.M * v.y}; }

// The area a closed polygon encloses (either orientation).
double PolygonArea(const std::vector<Point>& pts);

// A block symbol: its base point and the rotation answer ("" takes the
// default). A leader, when given, is a line through its points drawn just
// before the block (a roughness mark on a shelf, for a surface it cannot
// stand on from outside).
struct BlockMark {
  Point at;
  std::string rotation;
  std::vector<Point> leader;
};

// Main view: where its dimension lines, texts and symbols go; the outline
// itself follows from the sizes and the frame.
struct MainViewPlacement {
  ViewFrame frame;
  Point WM1, WM2;                       // the mirror's selection window
  Point DM3, DM6, DM7, DM9, DM12, DM14;  // dimension line locations
  Point DM15;                           // the radius text
  Point DM17;                           // a point of the angle's arc
  BlockMark DM18, DM19, DM20;           // roughness marks sh0_4, sh0_8, sh0_4
  BlockMark DM21, DM22, DM23;           // view arrow b, section marks a1, a2
  // Drawn from the drill's geometry (the fitted layout), not by the classic
  // points; the mirror's window is then unused.
  bool fromModel = false;
};

struct ViewBPlacement {
  ViewFrame frame;
  Point PV12, PV13;  // the mirror's selection window
  Point PV24;        // a point of the angle's arc
  Point PV26;        // the diameter's dimension line
  Point PV27;        // start of the caption
  std::string caption;
  BlockMark PV28, PV29, PV30, PV31;  // section marks b1, b2; roughness marks sh0_4, sh0_4
  bool fromModel = false;  // drawn from the drill's geometry (the fitted layout)
};

// `fromModel`: the section drawn from the drill's model (the fitted
// layout), not from the classic fixed fractions.
struct SectionAAPlacement {
  ViewFrame frame;
  Point DA1, DA2, TA1;  // angle's arc, dimension line, caption
  std::string caption;
  bool fromModel = false;
};

struct SectionBBPlacement {
  ViewFrame frame;
  Point DB1, DB2, TB1;  // angle's arc, dimension line, caption
  std::string caption;
  BlockMark PB3;  // roughness mark sh0_8
  bool fromModel = false;
};

// The technical requirements' four lines (sheet::kRequirementY), the
// roughness of the remaining surfaces in the sheet's corner and, when the
// main view is not at the template's scale, the scale cell of the title
// block: the template's own text is erased with a window inside the cell and
// the scale written anew. The defaults are the classic script's.
struct TextsPlacement {
  std::string requirement1 = "1. Биение диаметра 2,56 относительно диаметра";
  std::string requirement2 = "   3h6 не более 0,01 мм.";
  std::string requirement3 = std::string(sheet::kClassicHardness);
  std::string requirement4 = std::string(sheet::kClassicMaterial);
  bool remainingRoughness = false;
  bool rewriteScale = false;
  Point eraseFrom, eraseTo;  // window inside the scale cell, left to right
  Point scaleAt;
  double scaleHeight = 4.5;
  std::string scaleText;
};

// Every placement of one drawing.
struct SheetPlan {
  MainViewPlacement main;
  ViewBPlacement viewB;
  SectionAAPlacement sectionAA;
  SectionBBPlacement sectionBB;
  TextsPlacement texts;
};

// The points of each view's outline (and the points on it that dimensions
// start from or pick), from the sizes and the view's frame.
struct MainViewPoints {
  Point PM1, PM2, PM3, PM4, PM5, PM6, PM7, PM8, PM9, PM10, PM11, PM12, PM13, PM14, PM15, PM16, PM17;
  Point PM18, PM19, AM1, AM2;
  Point DM1, DM2, DM4, DM5, DM8, DM10, DM11, DM13, DM16;
};
MainViewPoints MainViewPointsOf(const Sizes& s, const ViewFrame& f);

struct ViewBPoints {
  Point PV1, PV2, PV3, PV4, PV5, PV6, PV7, PV8, PV9, PV10, PV11;
  Point PV14, PV15, PV16, PV17, PV18, PV19, PV20, PV21, PV22, PV23, PV25;
};
ViewBPoints ViewBPointsOf(const Sizes& s, const ViewFrame& f);

struct SectionAAPoints {
  double RA = 0;
  Point CA0, RA1, PA1, PA2, PA3, PA4, PA5, PA6, HA1, HA2, VA1, VA2;
};
SectionAAPoints SectionAAPointsOf(const Sizes& s, const ViewFrame& f);

struct SectionBBPoints {
  Point PB0, PB1, PB2, PB3, PB4, SB1, SB2, EB1, EB2;
};
SectionBBPoints SectionBBPointsOf(const Sizes& s, const ViewFrame& f);

// The dimension texts each view writes, exactly as the script holds them.
struct MainViewTexts {
  std::string р3, chamfer, р4, р5, р2, р7, р8, angle;
};
MainViewTexts MainViewTextsOf(const Sizes& s, char decimalSeparator);
struct ViewBTexts {
  std::string angle, р1;
};
ViewBTexts ViewBTextsOf(const Sizes& s, char decimalSeparator);
struct SectionTexts {
  std::string angle, р13;
};
SectionTexts SectionAATextsOf(const Sizes& s, char decimalSeparator);
SectionTexts SectionBBTextsOf(const Sizes& s, char decimalSeparator);

// The classic placements: the fixed origins (5:1, 10:1, 20:1) and the
// positions the sheet layout gives every dimension, symbol and caption.
MainViewPlacement ClassicMainView(const Sizes& s);
ViewBPlacement ClassicViewB(const Sizes& s);
SectionAAPlacement ClassicSectionAA(const Sizes& s);
SectionBBPlacement ClassicSectionBB(const Sizes& s);
SheetPlan ClassicPlan(const Sizes& s);

// Each view is drawn against a Pen (Pen.h): its outline by one function, each
// dimension, symbol and caption by one item at the place its placement holds.
// The stage writers draw them with the script's pen, in the script's order;
// the fitted layout draws them with a footprint pen to find their places.

// Main view: the outline, its mirror (the window from `windowFrom` to
// `windowTo`) and the axis; names a01 (the fillet), a02 (the working part's
// inclined line), a03 (the axis).
void DrawMainViewOutline(Pen& pen, const MainViewPoints& p, Point windowFrom, Point windowTo);
enum class MainViewItem {
  р3, Chamfer, р4, р5, р2, р7, р8, Angle,
  RoughnessWorking, RoughnessWorkingBelow, RoughnessShank,  // DM18, DM19, DM20
  ViewArrow, SectionMarkAbove, SectionMarkBelow,            // DM21, DM22, DM23
};
void DrawMainViewItem(Pen& pen, MainViewItem item, const MainViewPoints& p, const MainViewTexts& t,
                      const MainViewPlacement& pl);

// View B: the outline, mirrored in the window PV12–PV13, the axis and the
// break line; names a04 (the end face), a05 (the axis).
void DrawViewBOutline(Pen& pen, const ViewBPoints& p, Point windowFrom, Point windowTo);
enum class ViewBItem { Angle, р1, Caption, SectionMarkAbove, SectionMarkBelow, RoughnessLine, RoughnessFace };
void DrawViewBItem(Pen& pen, ViewBItem item, const ViewBPoints& p, const ViewBTexts& t, const ViewBPlacement& pl);

// Section A-A: the auxiliary circle, the six-sided section, its centre
// lines; names a06 (the slanted edge), a07 (the vertical centre line).
void DrawSectionAAOutline(Pen& pen, const SectionAAPoints& p);
enum class SectionAAItem { Angle, р13, Caption };
void DrawSectionAAItem(Pen& pen, SectionAAItem item, const SectionAAPoints& p, const SectionTexts& t,
                       const SectionAAPlacement& pl);

// Section Б-Б: the four edges closed by a spline, two edges again for the
// angle; names a08, a09.
void DrawSectionBBOutline(Pen& pen, const SectionBBPoints& p);
enum class SectionBBItem { Angle, р13, Caption, Roughness };
void DrawSectionBBItem(Pen& pen, SectionBBItem item, const SectionBBPoints& p, const SectionTexts& t,
                       const SectionBBPlacement& pl);

// The main view and view B drawn from the drill's geometry (DrillGeometry.h),
// at the view's frame: the outline one closed contour of lines and arcs, the
// visible edges, the axis, view B's break line, and every dimension by the
// model's definition points. Main view: the drill's end at X0 (the shank's
// end on the right, the tip on the left, as in the classic drawing); view B:
// the tip at X0 − M·р2.
struct ModelView {
  std::vector<geometry::Segment> outline;  // sheet coordinates; break lines left out
  std::vector<std::pair<Point, Point>> edges;
  Point axisFrom, axisTo;
  std::vector<geometry::Dimension> dimensions;  // definition points on the sheet
  // The break line (view B): from `breakTop` down to `breakBottom`, its
  // bulge `breakBulge` to the left above the axis and to the right below it.
  bool hasBreak = false;
  Point breakTop, breakBottom;
  double breakBulge = 0;
  int namedLine = -1, namedArc = -1;  // outline segments the dimensions pick
  // The surfaces the roughness marks stand on (upper face or lip, left to
  // right), the upper outline of the neck or shank, and the cut places.
  Point faceFrom, faceTo, cylinderFrom, cylinderTo;
  double cutX = 0;       // main view: section А-А's place (sheet x)
  double cutTop = 0;     // the part's top above the axis there
  Point planeAt, planeDirection;  // view B: section Б-Б's plane (a unit direction into the blade)
  const geometry::Dimension* dimension(const std::string& size) const;
};
ModelView MainViewModelOf(const Sizes& s, const ViewFrame& f);
// A view of the model on the sheet at `f`, the part's x `xAt0` drawn at X0.
ModelView ModelViewOnSheet(const geometry::View& view, const ViewFrame& f, double xAt0);
ModelView ViewBModelOf(const Sizes& s, const ViewFrame& f);
// The texts of the program's own drawing: the classic numbers (р3 as it is
// drawn) with «R» before the radius, the minute sign after angular
// tolerances, and the deviations with the decimal separator of the nominals.
MainViewTexts MainViewModelTextsOf(const Sizes& s, char decimalSeparator);
ViewBTexts ViewBModelTextsOf(const Sizes& s, char decimalSeparator);
// Main view: names a01 (the upper fillet), a02 (the upper face), a03 (the
// axis). View B: a04 (the upper lip), a05 (the axis).
void DrawModelOutline(Pen& pen, const ModelView& v, const char* lineName, const char* arcName,
                      const char* axisName);
void DrawMainViewModelItem(Pen& pen, MainViewItem item, const ModelView& v, const MainViewTexts& t,
                           const MainViewPlacement& pl);
void DrawViewBModelItem(Pen& pen, ViewBItem item, const ModelView& v, const ViewBTexts& t,
                        const ViewBPlacement& pl);

// The sections of the program's own drawing, from the drill's model
// (DrillGeometry) at the section's frame: each outline one closed polyline,
// hatched; every dimension's definition points on the model's features, so
// that the value the CAD program measures is the text's.
struct SectionAAModel {
  std::vector<Point> outline;  // closed
  double hatchScale = 1;
  Point sideFrom, sideTo;      // the relieved side (a06), the angle р11 from it
  Point HA1, HA2, VA1, VA2;    // the centre lines; a07 the vertical one
  Point landFrom, landTo;      // the land р13, measured vertically
};
SectionAAModel SectionAAModelOf(const Sizes& s, const ViewFrame& f);
void DrawSectionAAModelOutline(Pen& pen, const SectionAAModel& p);
void DrawSectionAAModelItem(Pen& pen, SectionAAItem item, const SectionAAModel& p, const SectionTexts& t,
                            const SectionAAPlacement& pl);

// Б-Б is a local section: its edges on the contour layer from one end of
// the break to the other, the break a thin wavy line, and the hatch's
// boundary a closed polyline along both on the hatching layer.
struct SectionBBModel {
  std::vector<Point> edges;     // open: from the break's lower end round to its upper end
  std::vector<Point> breakFit;  // the break line's fit points, upper end to lower end
  Point breakStartTangent, breakEndTangent;
  std::vector<Point> boundary;  // closed: the edges and the break's wave
  double hatchScale = 1;
  Point faceFrom, faceTo;    // the rake face (a08)
  Point flankFrom, flankTo;  // the flank (a09), the angle р12 between them
  Point landFrom, landTo;    // the land р13, aligned
  Point roughnessAt;         // the flank's middle
};
SectionBBModel SectionBBModelOf(const Sizes& s, const ViewFrame& f);
void DrawSectionBBModelOutline(Pen& pen, const SectionBBModel& p);
void DrawSectionBBModelItem(Pen& pen, SectionBBItem item, const SectionBBModel& p, const SectionTexts& t,
                            const SectionBBPlacement& pl);

// The sections' texts in the program's own drawing: the deviation of р13
// with the decimal separator of the setting, like its nominal.
SectionTexts SectionModelTextsOf(double angle, double land, char decimalSeparator);

// The stages of the script, each written with the script's pen.
void WriteMainViewOutline(Pen& pen, const Sizes& s, const MainViewPlacement& p);
void WriteMainViewDimensions(Pen& pen, char separator, const Sizes& s, const MainViewPlacement& p);
void WriteViewB(Pen& pen, char separator, const Sizes& s, const ViewBPlacement& p);
void WriteSectionAA(Pen& pen, char separator, const Sizes& s, const SectionAAPlacement& p);
void WriteSectionBB(Pen& pen, char separator, const Sizes& s, const SectionBBPlacement& p);
// Technical requirements and the title block texts.
void WriteTitleBlockTexts(Pen& pen, const PartTexts& t, const TextsPlacement& p);

// A block insertion with its leader, if any.
void DrawBlockMark(Pen& pen, const char* block, const BlockMark& mark);

}  // namespace virdal
