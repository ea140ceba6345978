#pragma once
// Who writes a solid's STEP file for the drill's model (DrillModel.h): the
// STEP writer's document toolkits bring OpenCASCADE's visualization
// libraries (X11, fontconfig), so a program links it only where it wants
// them (the windows do; virdal-cli loads its own module for `model`).

#include "model/DrillSolid.h"

#include <functional>
#include <string>

namespace virdal {

using StepWriter = std::function<std::string(const model::DrillSolid&, const model::StepProduct&)>;

// The writer of this program; unset, a model's STEP file is refused.
void SetStepWriter(StepWriter writer);

}  // namespace virdal
