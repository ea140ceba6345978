#pragma once
// The most one script can make the engine build. A drill's drawing uses a
// small part of each: about 250 entities with the template's, splines of 6
// fit points, AutoLISP values of five cells, nine variables; a hand-drawn
// sheet of a large assembly stays well below them too. They are there so that
// a hand-made or damaged script gets a message instead of exhausting the
// memory: each bounds a cost that would otherwise grow faster than the script
// (mirrors double what they select; a spline's fit points cost their square;
// an AutoLISP value copied into a list of itself grows by a factor each time).
// What is refused gets the command line's message for a refused answer.

#include <cstddef>

namespace virdal::cad::limits {

// Entities of model space, the template's included (a few hundred bytes each).
inline constexpr std::size_t kMaxEntities = 100'000;
// Fit points of one spline: its curve is solved from a square matrix of them.
inline constexpr std::size_t kMaxSplineFitPoints = 1'000;
// Vertices of one polyline.
inline constexpr std::size_t kMaxPolylineVertices = 10'000;
// Lines of one hatch's pattern across its loops (a tiny scale over a large
// area would make millions).
inline constexpr double kMaxHatchLines = 20'000;
// Lists inside lists, in an expression as typed and in any value it makes.
inline constexpr int kMaxLispDepth = 64;
// Bytes of AutoLISP data one expression may make or copy while it runs.
inline constexpr std::size_t kMaxLispBytesPerExpression = 4u << 20;
// Bytes all AutoLISP variables may hold together.
inline constexpr std::size_t kMaxLispVariableBytes = 16u << 20;
// Layers of a drawing (each new name of -LAYER Make / New adds one).
inline constexpr std::size_t kMaxLayers = 10'000;
// Messages kept of one run; after them one note says the rest were dropped.
inline constexpr std::size_t kMaxMessages = 1'000;

// What drawing one drawing may cost, for the screen and every picture. The
// renderer draws only what lies within a sheet's size of the sheet, so a line
// or a circle of any size costs what is seen of it; these bound the rest.
// Dashes of one entity: a line type finer than this is drawn solid (at a
// drill's line type scale a centre line across the sheet has a few hundred).
inline constexpr std::size_t kMaxDashesPerEntity = 20'000;
// Points of one drawn arc, circle or spline.
inline constexpr std::size_t kMaxCurvePoints = 4'096;
// Points of everything drawn; past them the rest of the drawing is left out
// (a drill's drawing has some 40 000).
inline constexpr std::size_t kMaxDrawnPoints = 4'000'000;
// Entities drawn, a block's counted each time it is inserted (blocks that
// insert blocks multiply): past them the rest is left out, whether or not
// they would have been seen (a drill's drawing draws some 3 000).
inline constexpr std::size_t kMaxDrawnEntities = 1'000'000;

}  // namespace virdal::cad::limits
