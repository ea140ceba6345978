#pragma once
// The sheet check: is a drawing made on the A1 template usable? It looks at
// the engine's drawing model, where every entity is assigned to the part of
// the sheet whose script stage made it (a view, or the sheet's own texts), and
// names what breaks:
//   gross  — an entity outside the drawing field; an entity of a view in a
//            zone of the sheet (the title block, the material code box, the
//            designation box, the technical requirements); two views whose
//            areas intersect; a dimension, text or symbol of one view on
//            another view's outline;
//   strict — a text crossing an outline line; two texts overlapping.
// Texts are measured with the drafting font (TextMetrics.h), by the ink of
// their runs; outlines are the lines, arcs, circles and splines the views
// draw on the outline, axis, auxiliary and hatching layers.

#include "cad/Extents.h"
#include "cad/Model.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace virdal::cad {

struct Segment {
  Point a, b;
};
// Where two segments cross farther than `tolerance` (drawing units) from
// each one's ends: touching is not crossing.
std::optional<Point> SegmentsCross(const Segment& s, const Segment& u, double tolerance);
// A convex quadrilateral, corners in order (a text's box, slanted or turned).
struct Quad {
  std::array<Point, 4> p{};
};

// What an entity draws, in drawing coordinates: its curves as segments (arcs,
// circles and splines as short chords), its filled areas and the ink boxes of
// its texts' runs; inserts and dimensions by what they draw.
struct Primitives {
  std::vector<Segment> segments;
  std::vector<Quad> areas;
  std::vector<Quad> texts;
  std::string text;  // the entity's texts, one line each joined by " "
  Box box() const;
};
Primitives EntityPrimitives(const Drawing& d, const Entity& e);

// Geometry of the check. Overlaps and crossings count when they reach deeper
// than `tolerance` (mm): touching is not crossing.
bool QuadsOverlap(const Quad& a, const Quad& b, double tolerance = 0.01);
// The part of the segment inside the quad, as parameters t0 < t1 along a→b;
// false when it misses (or only grazes) it.
bool ClipSegment(const Segment& s, const Quad& q, double& t0, double& t1, double tolerance = 0.01);
Quad QuadOf(const Box& b);

// The sheet: the drawing field inside the frame and the zones that belong to
// the sheet itself.
struct SheetZone {
  std::string name;  // Russian, as the messages name it
  Box box;
};
struct SheetFrame {
  Box field;
  std::vector<SheetZone> zones;
};
// The A1 sheet of the template: the field x 20…836, y 5…589; the title block,
// the material code box above it and the upside-down designation box.
SheetFrame A1Sheet();

// Where a section is cut, as a view shows it: the line through `a` and `b` on
// the sheet, on which the base points of the section's marks (the blocks
// `marks`, inserted by the view) must stand, their strokes along it.
struct SectionCut {
  std::string section;             // the section's part, as messages name it: "сечение A-A"
  std::vector<std::string> marks;  // the blocks of its marks: "a1", "a2"
  Point a, b;
};

// A part of the drawing: the entities one or more consecutive stages made
// (handles from `first` up to `end`). A view has an outline, dimensions,
// symbols and a caption; the sheet's texts (technical requirements, title
// block) are a part that is no view.
struct SheetPart {
  std::string name;  // "главный вид", "вид B", …
  std::uint64_t first = 0, end = 0;
  bool view = true;
  bool section = false;  // a section, which must be hatched
  double scale = 0;      // sheet mm per mm of the part, 0 when unknown (read from the caption)
  std::vector<SectionCut> cuts;  // the sections this view shows the cutting places of
};

// The layers whose lines, arcs, circles and splines are a view's outline.
const std::vector<std::string>& OutlineLayers();

enum class Severity { Gross, Strict };
enum class Rule {
  OutsideField,        // gross
  InSheetZone,         // gross
  ViewsIntersect,      // gross
  OnOtherViewOutline,  // gross
  TextOnOutline,       // strict
  TextsOverlap,        // strict
  OutlineOpen,         // gross
  OutlineCrosses,      // gross
  DimensionDisagrees,  // gross
  SectionUnhatched,    // gross
  SectionMarkAway,     // gross
  PartImpossible,      // gross: the sizes make no part as drawn
};

struct Violation {
  Severity severity = Severity::Gross;
  Rule rule = Rule::OutsideField;
  std::uint64_t entity = 0;  // the offending entity (0 for two views)
  std::uint64_t other = 0;   // the entity it meets, if any
  Box where;                 // where on the sheet
  std::string text;          // one line, Russian: rule, which entity, where (no severity word)
  // The line as the check reports it: «грубое: …» or «строгое: …».
  std::string line() const;
};

// The severity's word in a report's line: "грубое", "строгое".
const char* SeverityWord(Severity s);

struct SheetReport {
  std::vector<Violation> violations;
  std::size_t gross() const;
  std::size_t strict() const;
  // The violations, one a line, each with its severity's word.
  std::string text() const;
};

// The rules on what the views draw (SheetRules.cpp), each view on its own,
// all gross: a view's outline open or crossing itself; a dimension whose
// drawn value at its view's scale is not its text's; a section without
// hatching; a section mark away from its cutting line. Violations come with
// their severity (a report's text() words it: «грубое: …»).
// CheckSheetDrawing runs the four; CheckSheet and CheckSheetGross run them
// after the placement rules when asked for `SheetRules::All`.
//
// A view's outline is its lines, arcs, circles, polylines and splines on the
// contour layer "Osnovnie" and its break lines (splines on
// "Vspomogatelnie"): every end of one must meet the end of another (within
// 0,05 mm on the sheet), and no two of them may cross.
std::vector<Violation> OutlineViolations(const Drawing& d, const std::vector<SheetPart>& parts);
// Each dimension whose text is a number (after «Ø», «R», «M» or «%%c»; the
// tolerance after it left aside) measured at its view's scale: a length
// within 0,5 % or 0,05 mm of the part, whichever is larger, an angle within
// 0,2°. A view of unknown scale has its angles checked only.
std::vector<Violation> DimensionViolations(const Drawing& d, const std::vector<SheetPart>& parts);
// Every section (a part marked `section`) has a hatch.
std::vector<Violation> HatchViolations(const Drawing& d, const std::vector<SheetPart>& parts);
// Every section mark a view's `cuts` name stands on its cutting line: its
// base point within 0,5 mm of the sheet, its stroke along the line within
// 3°; a cut whose marks are missing is named too.
std::vector<Violation> SectionMarkViolations(const Drawing& d, const std::vector<SheetPart>& parts);

// The scale of a view (sheet millimetres per millimetre of the part): the
// part's `scale` when it is known; else the ratio in its caption («Б-Б (20:1)», «B (1:2,5)», «A-A (M20:1)»); for a view without one,
// the ratio in the title block's «Масштаб» cell (the main view's). 0 when
// neither is found.
double PartScale(const Drawing& d, const std::vector<SheetPart>& parts, std::size_t part);
// The nominal value a dimension's text names, in millimetres or degrees
// (minutes and seconds after the degrees counted in); nullopt for a text
// that is not a number. `text` is as typed, format and control codes in it.
std::optional<double> DimensionTextValue(const std::string& text);

SheetReport CheckSheetDrawing(const Drawing& d, const std::vector<SheetPart>& parts);

// Which rules a check applies: where things stand on the sheet (the
// placement rules, which the fitted layout's scale search checks its sheets
// by), or those and the rules on what the views draw.
enum class SheetRules { Placement, All };

// Checks the drawing. The technical requirements' zone is the box of the
// texts of the parts that are no view, where they lie outside the fixed zones.
SheetReport CheckSheet(const Drawing& d, const std::vector<SheetPart>& parts,
                       const SheetFrame& sheet = A1Sheet(), SheetRules rules = SheetRules::Placement);
// Only the gross rules (for choosing a layout: stops at the first one found
// when `firstOnly`).
SheetReport CheckSheetGross(const Drawing& d, const std::vector<SheetPart>& parts,
                            const SheetFrame& sheet = A1Sheet(), bool firstOnly = false,
                            SheetRules rules = SheetRules::Placement);

}  // namespace virdal::cad
