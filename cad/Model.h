#pragma once
// The drawing model of the built-in engine: what a drawing made from the
// template and the drill's script consists of. Plain data, std only; the
// interpreter fills it, the DXF writer and the renderer read it.
//
// Units are millimetres on the sheet; angles are degrees, counter-clockwise
// from the +X axis (as in DXF). Colours are AutoCAD Colour Index numbers.
//
// How to draw a drawing (what the DXF writer and a renderer both do):
//   for every entity of Drawing::entities:
//     resolve its colour / line type / line weight (ResolveColour etc.:
//     ByLayer takes the layer's, ByBlock the enclosing insert's);
//     Line, Arc, Circle, Solid, Text, MText: draw it;
//     Spline: draw SplinePolyline(spline);
//     Polyline: its vertices joined, the last to the first when closed;
//     Hatch: draw HatchSegments(hatch) — the pattern's lines cut to its loops;
//     Insert: draw the entities of Drawing::findBlock(insert.block),
//             transformed by InsertTransform(insert, block);
//     Dimension: draw DimensionGeometry(drawing, dimension) — the very
//             entities the DXF writer puts into the dimension's block.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace virdal::cad {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};
inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }
inline Point operator*(double k, Point a) { return {a.x * k, a.y * k}; }
double Length(Point v);
double Distance(Point a, Point b);
// Angle of the vector in degrees, in [0, 360).
double AngleOf(Point v);
// Unit vector at `degrees`.
Point Direction(double degrees);
// Normalises an angle into [0, 360).
double NormalAngle(double degrees);

// --- properties -------------------------------------------------------------

inline constexpr int kColourByBlock = 0;
inline constexpr int kColourByLayer = 256;
// Line weights in hundredths of a millimetre (DXF group 370), or one of these.
inline constexpr int kWeightByLayer = -1;
inline constexpr int kWeightByBlock = -2;
inline constexpr int kWeightDefault = -3;  // the CAD program's default, 0.25 mm
inline constexpr const char* kLineTypeByLayer = "ByLayer";
inline constexpr const char* kLineTypeByBlock = "ByBlock";
inline constexpr const char* kLineTypeContinuous = "Continuous";

struct LineType {
  std::string name;
  std::string description;  // the ASCII picture, e.g. "____ _ ____ _"
  // Dash lengths in drawing units before the global scale: > 0 a dash,
  // < 0 a gap, 0 a dot. Empty: continuous.
  std::vector<double> pattern;
};

struct Layer {
  std::string name;
  int colour = 7;                          // 1 … 255 (7: white on black / black on white)
  std::string lineType = kLineTypeContinuous;
  int lineWeight = 25;                     // hundredths of a mm
  bool plot = true;
};

struct TextStyle {
  std::string name;
  std::string font;          // font file, e.g. "arial.ttf"
  double height = 0;         // 0: not fixed, every text gives its own
  double widthFactor = 1;
  double obliqueAngle = 0;   // degrees
};

// The settings of a dimension style that the geometry uses (DXF names in
// brackets). Lengths are in drawing units, already multiplied by the style's
// overall scale.
struct DimStyle {
  std::string name;
  double textHeight = 3.5;     // DIMTXT
  double arrowSize = 2.5;      // DIMASZ: length of the filled arrowhead
  double extBeyond = 1.5;      // DIMEXE: extension line beyond the dimension line
  double extOffset = 0;        // DIMEXO: gap between origin and extension line
  double textGap = 1;          // DIMGAP: text above the dimension line
  bool textAbove = true;       // DIMTAD = 1
  int dimLineColour = kColourByBlock;  // DIMCLRD
  int extLineColour = kColourByBlock;  // DIMCLRE
  int textColour = kColourByBlock;     // DIMCLRT
  std::string textStyle;       // DIMTXSTY; empty: the drawing's current text style
  int decimals = 2;            // DIMDEC, for measured texts
  char decimalSeparator = ','; // DIMDSEP
};

// --- entities -------------------------------------------------------------

struct Line {
  Point a, b;
};

// Drawn counter-clockwise from startAngle to endAngle.
struct Arc {
  Point centre;
  double radius = 0;
  double startAngle = 0;
  double endAngle = 0;
};

struct Circle {
  Point centre;
  double radius = 0;
};

// A filled triangle or quadrilateral (arrowheads, marks): corners in polygon
// order (the DXF writer reorders them for SOLID's 1-2-4-3 convention).
struct Solid {
  std::vector<Point> corners;  // 3 or 4
};

// A cubic spline through fit points. The curve itself is the B-spline given by
// controlPoints and knots (clamped, degree 3), computed to pass through the fit
// points with the end tangents (SplineFromFitPoints).
struct Spline {
  std::vector<Point> fitPoints;
  Point startTangent;  // unit direction of the curve at its start; {0,0}: none
  Point endTangent;    // unit direction of travel at its end; {0,0}: none
  int degree = 3;
  std::vector<Point> controlPoints;
  std::vector<double> knots;
};

// A polyline of straight segments (LWPOLYLINE); closed: the last vertex
// joins the first.
struct Polyline {
  std::vector<Point> vertices;
  bool closed = false;
};

// One family of parallel lines of a hatch pattern, in drawing coordinates:
// the lines run at `angle` through `base`, each next one moved by `offset`;
// dash lengths as in line types (empty: continuous).
struct HatchLine {
  double angle = 0;
  Point base;
  Point offset;
  std::vector<double> dashes;
};

// A pattern hatch (HATCH): the area inside its closed loops (odd parity: a
// loop inside another is a hole) filled with the lines of a pattern given by
// name, scale and angle; `lines` are that pattern's lines at that scale and
// angle (HatchPatternLines).
struct Hatch {
  std::vector<std::vector<Point>> loops;
  std::string pattern = "ANSI31";
  double scale = 1;
  double angle = 0;
  std::vector<HatchLine> lines;
};

enum class HAlign { Left = 0, Centre = 1, Right = 2 };
enum class VAlign { Baseline = 0, Bottom = 1, Middle = 2, Top = 3 };

// A single-line text. `text` is as typed: it may hold the control codes
// "%%c", "%%d", "%%p", "%%%" (ExpandControlCodes turns them into characters).
// With Left/Baseline the text starts at `insert`; otherwise `align` is the
// point the alignment refers to (DXF group 11).
struct Text {
  Point insert;
  double height = 2.5;
  double rotation = 0;
  std::string text;
  std::string style;  // empty: the drawing's current text style
  double widthFactor = 1;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Baseline;
  Point align;
};

// Attachment of a multiline text to its insertion point (DXF group 71).
enum class Attachment {
  TopLeft = 1, TopCentre, TopRight,
  MiddleLeft, MiddleCentre, MiddleRight,
  BottomLeft, BottomCentre, BottomRight
};

// A multiline text; `text` holds multiline-text format codes as they stand
// ("{}{\H0.71x;\C3;\S +0.5^;}") and control codes ("%%c"); ParseMText splits it
// into runs. Only dimension geometry makes these.
struct MText {
  Point insert;
  double height = 2.5;
  double rotation = 0;
  std::string text;
  std::string style;
  Attachment attachment = Attachment::BottomCentre;
};

struct Insert {
  std::string block;
  Point insert;
  double xScale = 1;
  double yScale = 1;
  double rotation = 0;
};

enum class DimKind { Linear, Aligned, Radius, Angular };

struct Dimension {
  DimKind kind = DimKind::Linear;
  std::string style;  // dimension style name
  // Text override exactly as typed, format codes as they stand. Empty: the
  // measured value. A "<>" in it stands for the measured value.
  std::string text;
  // Linear, Aligned: p1, p2 are the extension line origins; `location` lies on
  // the dimension line. Linear: `angle` is the dimension line's direction
  // (0 horizontal, 90 vertical). Aligned: the line is parallel to p1–p2.
  // Radius: p1 is the arc's centre, p2 the point on the arc where the arrow
  //   points, `location` where the text goes.
  // Angular (two lines): p1–p2 is the first line, p3–p4 the second;
  //   the dimension arc passes through `location`, centred on the lines'
  //   intersection, spanning the angle between them that contains it.
  Point p1, p2, p3, p4, location;
  double angle = 0;
  // Measured value: a length, a radius, or an angle in degrees.
  double measurement = 0;
};

using Shape = std::variant<Line, Arc, Circle, Solid, Spline, Text, MText, Insert, Dimension, Polyline, Hatch>;

struct Entity {
  std::uint64_t handle = 0;  // unique in its drawing, never 0 once added
  std::string layer = "0";
  int colour = kColourByLayer;
  std::string lineType = kLineTypeByLayer;
  int lineWeight = kWeightByLayer;
  Shape shape;
};

struct Block {
  std::string name;
  Point base;
  std::vector<Entity> entities;
};

// Everything of one drawing. The template gives the tables, blocks and the
// sheet's own entities (frame, title block); the script adds entities after
// them, so entities[templateEntities …] are the script's.
struct Drawing {
  std::vector<LineType> lineTypes;
  std::vector<Layer> layers;
  std::vector<TextStyle> textStyles;
  std::vector<DimStyle> dimStyles;
  std::vector<Block> blocks;
  std::vector<Entity> entities;  // model space, in drawing order
  std::size_t templateEntities = 0;

  std::string currentLayer = "0";
  std::string currentTextStyle = "Standard";
  std::string currentDimStyle = "Standard";
  double lineTypeScale = 1;  // $LTSCALE
  // Sheet limits ($LIMMIN, $LIMMAX): the frame's outer rectangle.
  Point limitsMin{0, 0};
  Point limitsMax{841, 594};

  std::uint64_t nextHandle = 0x100;

  // Lookups by name, case-insensitive for ASCII letters (as the CAD program
  // treats names). nullptr when absent.
  const Layer* findLayer(const std::string& name) const;
  const LineType* findLineType(const std::string& name) const;
  const TextStyle* findTextStyle(const std::string& name) const;
  const DimStyle* findDimStyle(const std::string& name) const;
  const Block* findBlock(const std::string& name) const;

  // Appends an entity to model space, giving it a fresh handle; returns it.
  Entity& add(Entity entity);
  const Entity* findEntity(std::uint64_t handle) const;
  // Removes the entities with these handles (the template's own included,
  // keeping templateEntities their count); returns how many went.
  std::size_t erase(const std::vector<std::uint64_t>& handles);
};

// --- resolving properties ---------------------------------------------------

// Colour, line type and weight as drawn: ByLayer takes the entity's layer's
// (for an entity inside a block on layer "0", the insert's layer), ByBlock
// the value `byBlock` given by the enclosing insert (7, Continuous, 25 at top
// level).
int ResolveColour(const Drawing& d, const Entity& e, int byBlock = 7,
                  const std::string& blockLayer = {});
std::string ResolveLineType(const Drawing& d, const Entity& e,
                            const std::string& byBlock = kLineTypeContinuous,
                            const std::string& blockLayer = {});
int ResolveLineWeight(const Drawing& d, const Entity& e, int byBlock = 25,
                      const std::string& blockLayer = {});

// An affine map: x' = a·x + b·y + c, y' = d·x + e·y + f.
struct Transform {
  double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
  Point apply(Point p) const { return {a * p.x + b * p.y + c, d * p.x + e * p.y + f}; }
};
// Block coordinates to drawing coordinates for an insert.
Transform InsertTransform(const Insert& insert, const Block& block);

// --- geometry helpers ---------------------------------------------------------

// The arc through three points, from `start` through `mid` to `end`; nullopt
// when they are collinear or coincide.
std::optional<Arc> ArcThroughPoints(Point start, Point mid, Point end);
Point ArcStart(const Arc& arc);
Point ArcEnd(const Arc& arc);
// The angular span of an arc, in (0, 360].
double ArcSpan(const Arc& arc);

// The interpolating cubic B-spline through `fit` with the given end directions
// (each {0,0} for a natural end). Duplicate consecutive fit points are kept in
// fitPoints but ignored for the curve. Fewer than two distinct points give a
// spline with no control points.
Spline SplineFromFitPoints(std::vector<Point> fit, Point startDirection, Point endDirection);
// Points along the curve, `perSpan` per knot span, first and last exactly the
// end points; the fit points themselves when the spline has no curve.
std::vector<Point> SplinePolyline(const Spline& spline, int perSpan = 16);

// --- hatches ---------------------------------------------------------------

// The patterns the engine knows, by name: ANSI31 only (acad.pat: one family
// of lines at 45°, 3.175 apart at scale 1). Names are matched without regard
// to ASCII letter case.
bool IsKnownHatchPattern(const std::string& name);
// The lines of a known pattern at `scale` and `angle` (degrees added to the
// pattern's own); empty for an unknown one.
std::vector<HatchLine> HatchPatternLines(const std::string& name, double scale, double angle);
// How many lines of its pattern the hatch has across its loops.
double HatchLineCount(const Hatch& hatch);
// The hatch's lines cut to its loops (odd parity), in drawing coordinates;
// at most `maxSegments` of them.
std::vector<Line> HatchSegments(const Hatch& hatch, std::size_t maxSegments = 200'000);
// Twice the signed area of a closed loop (positive counter-clockwise).
double LoopArea2(const std::vector<Point>& loop);
// A point inside the hatch's area (DXF's seed point); the first vertex when
// none is found.
Point HatchSeedPoint(const Hatch& hatch);
// The pattern scale of ANSI31 for a section whose hatched area on the sheet
// is `areaMm2` square millimetres: the lines 1 to 10 mm apart on the sheet
// (GOST 2.306), the spacing growing with the square root of the area
// (a tenth of the side of the square of that area) in steps of 0.5 mm.
double SectionHatchScale(double areaMm2);

// --- dimensions ---------------------------------------------------------------

// The drawn content of a dimension, in drawing coordinates: dimension line(s)
// or arc, extension lines, filled arrowheads (Solid), and one MText with the
// text (override or measured), its insertion point, height, rotation and raw
// string. Entities are on layer "0" with colour ByBlock (or the style's
// DIMCLRD / DIMCLRE / DIMCLRT), so that they take the dimension's layer.
// The style is looked up in `d` by dimension.style (falling back to defaults).
std::vector<Entity> DimensionGeometry(const Drawing& d, const Dimension& dimension);

// For an angular dimension: the crossing of its two lines (`vertex`) and the
// rays (degrees) bounding the angle that holds its location, counter-clockwise
// from `start` to `end`. False when the lines are parallel.
bool AngularSector(const Dimension& dimension, Point& vertex, double& start, double& end);

// The text a dimension shows, unexpanded: the override with "<>" replaced by
// the measured value, or the measured value alone.
std::string DimensionText(const Drawing& d, const Dimension& dimension);

// --- texts ---------------------------------------------------------------

// Replaces "%%c" (Ø U+00D8, the diameter sign as drawings print it),
// "%%d" (° U+00B0), "%%p" (± U+00B1) and "%%%" (%),
// upper or lower case; other "%%" codes stay as they are.
std::string ExpandControlCodes(const std::string& text);

// One run of a multiline text, after format codes.
struct MTextRun {
  std::string text;          // UTF-8, control codes expanded
  double heightFactor = 1;   // relative to the MText's height (\H…x;)
  int colour = -1;           // ACI from \C…; -1: the entity's colour
  bool stacked = false;      // \S upper^lower; : text empty, upper/lower set
  std::string upper, lower;
};
// Splits a multiline text into runs: groups {…}, \H<f>x; (relative) or \H<f>;
// (absolute, divided by `height`), \C<n>;, \S<upper>^<lower>; (also / and #),
// \P (a line break: a run with text "\n"), \\ \{ \} escapes; unknown codes
// are dropped with their argument up to ";".
std::vector<MTextRun> ParseMText(const std::string& text, double height);

}  // namespace virdal::cad
