#pragma once
// The renderer's frontend: walks the engine's drawing, resolves layers, line
// types, line weights, colours, blocks and dimensions, and turns everything
// into the primitives the backends draw.

#include "cad/Model.h"
#include "cad/render/Palette.h"
#include "cad/render/RenderPrimitives.h"

namespace virdal::render {

struct RenderOptions {
  ColourScheme scheme = ColourScheme::Paper;
  // Leave out layers marked not to be plotted (on paper only).
  bool skipNonPlotting = true;
  // Largest deviation of a drawn arc, circle or spline from the true curve, mm.
  double chordTolerance = 0.01;
};

// The renderer's message when memory runs out (thrown as std::runtime_error
// in place of std::bad_alloc by RenderDrawing, Replay and the file writers).
inline constexpr const char* kOutOfMemoryMessage =
    "Не хватает памяти, чтобы нарисовать чертёж: закройте другие программы и повторите.";

// What the renderer draws of `drawing`: the sheet and a sheet's size around
// it, in bounded time and memory for any size (cad/Limits.h).
DisplayList RenderDrawing(const cad::Drawing& drawing, const RenderOptions& options = {});

// Line width on paper, in millimetres, of a resolved DXF line weight.
double LineWidthMm(int lineWeight);

}  // namespace virdal::render
