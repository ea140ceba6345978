#pragma once
// Places texts of the drawing as runs on baselines: single-line texts with
// their alignment, and multiline texts with their format codes (height and
// colour changes, stacked deviations, line breaks) and attachment point.

#include "Model.h"
#include "RenderPrimitives.h"

#include <functional>
#include <vector>

namespace virdal::render {

// Colour of a run given as ACI (-1: the text's own colour).
using RunColour = std::function<QColor(int aci)>;

// A single-line text (control codes expanded here), in the text's own frame:
// origin and rotation as given by `text`, not yet placed by any insert.
std::vector<TextPrim> LayoutText(const cad::Text& text, double widthFactor, const QColor& colour);

// A multiline text; runs come from cad::ParseMText.
std::vector<TextPrim> LayoutMText(const cad::MText& text, double widthFactor, const RunColour& colour);

// Share of a stacked part's height between the upper and lower parts.
inline constexpr double kStackGap = 0.15;

}  // namespace virdal::render
