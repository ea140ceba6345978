#pragma once
// The kernel's side of a DrillSolid, for model/'s own sources and its tests
// (they project and cut the very shape). Includes OpenCASCADE: nothing
// outside model/ and its tests includes it.

#include "model/DrillSolid.h"

#include <TopoDS_Shape.hxx>

namespace virdal::model {

struct DrillSolid::Impl {
  TopoDS_Shape shape;
  double diameter = 0;  // the shank's, mm: the scale of tolerances and meshes
};

}  // namespace virdal::model
