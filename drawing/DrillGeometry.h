#pragma once
// The drill's real shape, in millimetres of the part, from its 14 sizes: one
// model that every view of the program's own drawing, the sheet check and
// the solid are made from (README, «Геометрия сверла»).
//
// The part: a body of revolution about the x axis (x from the tip, 0, to
// the shank's end, р4) carrying a flat blade at its tip.
//   - Blade, 0 … р3: thickness р7 at the tip, each face rising at р9/2 to
//     the axis, width р1; the point in the width plane has the angle р10
//     (each lip at р10/2 to the axis, meeting at a chisel edge р7 long
//     across the thickness); the sides are a land р13 at the full width р1
//     on the face side of the lip, relieved at р11 from the thickness
//     direction; each lip is a wedge of р12, its edge blunted by a land р13.
//   - Fillet R р8 where each face of the blade meets the neck's end face.
//   - Neck, р3 … р2: Ø р5 − 2·р6.
//   - Shoulder at р2: a 45° chamfer р6 up to the shank.
//   - Shank Ø р5 up to р4, its end chamfered р6 × 45°.
// The main view looks across the blade's width (its y is the thickness),
// view B looks on the blade's face (its y is the width, the lip whose rake
// face is seen lies below the axis). 2D coordinates: x along the axis from
// the tip, y up; the sections' own axes are given with them.

#include "Sizes.h"

#include <optional>
#include <string>
#include <vector>

namespace virdal::geometry {

struct Vec2 {
  double x = 0, y = 0;
};

// One piece of a contour: a line, or an arc about `centre` from `from` to
// `to`, counterclockwise when `ccw`. A break line (where a view or a local
// section stops short of the part) is a line marked `isBreak`.
struct Segment {
  enum class Kind { Line, Arc };
  Kind kind = Kind::Line;
  Vec2 from, to;
  Vec2 centre;
  double radius = 0;
  bool ccw = true;
  bool isBreak = false;
};

// A closed contour: each segment ends where the next begins, the last where
// the first begins.
struct Contour {
  std::vector<Segment> segments;
};

// A dimension of the drawing by its definition points, and the value its
// text writes (millimetres of the part, or degrees).
//   Horizontal, Vertical: the extension lines' origins p1, p2, measured
//     along x or y.
//   Aligned: p1, p2, measured as their distance.
//   Radius: p1 the centre, p2 a point on the arc.
//   Angle: the angle between the directions p1→p2 and q1→q2 (0 … 180°).
struct Dimension {
  enum class Kind { Horizontal, Vertical, Aligned, Radius, Angle };
  std::string size;  // "р3", "р9/2", …: what the text writes
  Kind kind = Kind::Horizontal;
  Vec2 p1, p2, q1, q2;
  double value = 0;
};

// The value a CAD program measures from the definition points.
double Measured(const Dimension& d);

// One view or section: its outline, the visible edges inside it (lines),
// and its dimensions, in the order of the classic drawing.
struct View {
  Contour outline;
  std::vector<std::pair<Vec2, Vec2>> edges;
  std::vector<Dimension> dimensions;

  // The dimension whose text writes `size` (nullptr when there is none).
  const Dimension* dimension(const std::string& size) const;
};

// A size that makes a part which cannot exist as drawn (a violation), or an
// odd proportion that still makes one (a note). `sizes` names the sizes
// involved ("р8"), `message` says it in Russian.
struct GeometryIssue {
  std::string code;   // stable name of the condition, e.g. "fillet-step"
  std::string sizes;  // "р8", "р5, р6", …
  std::string message;
};

struct DrillGeometry {
  // The sizes as the drawing writes them (р3 rounded to a whole number).
  double bladeLength = 0;      // р3 as written
  double shoulderAt = 0;       // р2
  double overallLength = 0;    // р4
  double shankDiameter = 0;    // р5
  double chamfer = 0;          // р6
  double tipThickness = 0;     // р7
  double filletRadius = 0;     // р8
  double taperHalfAngle = 0;   // р9/2, degrees
  double pointHalfAngle = 0;   // р10/2, degrees
  double sideRelief = 0;       // р11, degrees
  double wedgeAngle = 0;       // р12, degrees
  double land = 0;             // р13
  double width = 0;            // р1
  double neckRadius = 0;       // р5/2 − р6
  double pointLength = 0;      // from the tip to the lips' outer corners

  // Half the blade's thickness at x (from the tip).
  double halfThickness(double x) const;

  // The body of revolution from the neck's end to the shank's end: (x, r)
  // from (р3, 0) along the outside to (р4, 0).
  std::vector<Vec2> revolvedProfile;

  View mainView;   // the whole drill, across the width
  View viewB;      // on the blade's face, from the tip to the break at viewBBreakX
  View sectionAA;  // the blade cut at sectionAAx: x the width (lip side left), y the thickness
  View sectionBB;  // the lip cut square to it: x into the blade from the edge, y the thickness

  double viewBBreakX = 0;  // р2 + р3/3
  double sectionAAx = 0;   // 7·р3/12: where the marks А stand on the main view
  // Section Б-Б's plane in view B: through `sectionBBAt` (the middle of the
  // lip below the axis), square to the lip, along `sectionBBDirection` (a
  // unit vector pointing into the blade); the plane contains the thickness.
  Vec2 sectionBBAt, sectionBBDirection;
  // Where the roughness mark of the blade's faces stands: on the face in
  // the main view at р3/4 from the tip.
  Vec2 faceRoughnessAt;

  std::vector<GeometryIssue> violations;
  std::vector<GeometryIssue> notes;
};

// The model of a drill of these sizes. Never throws: sizes that make no part
// still give outlines (as the formulas run), with the violations listed.
DrillGeometry BuildDrillGeometry(const Sizes& s);

// A contour as a polyline within `tolerance` of its arcs (the first point
// not repeated at the end).
std::vector<Vec2> Flatten(const Contour& c, double tolerance);

// Whole-number rounding of the texts, halfway cases to the even number (р3
// is written so).
double RoundHalfEven(double v);

}  // namespace virdal::geometry
