#pragma once
// The renderer's frontend: walks the engine's drawing, resolves layers, line
// types, line weights, colours, blocks and dimensions, and turns everything
// into the primitives the backends draw.

#include "Model.h"
#include "Palette.h"
#include "RenderPrimitives.h"

namespace virdal::render {

struct RenderOptions {
  ColourScheme scheme = ColourScheme::Paper;
  // Leave out layers marked not to be plotted (on paper only).
  bool skipNonPlotting = true;
  // Largest deviation of a drawn arc, circle or spline from the true curve, mm.
  double chordTolerance = 0.01;
};

DisplayList RenderDrawing(const cad::Drawing& drawing, const RenderOptions& options = {});

// Line width on paper, in millimetres, of a resolved DXF line weight.
double LineWidthMm(int lineWeight);

}  // namespace virdal::render
