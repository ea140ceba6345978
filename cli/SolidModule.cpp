// The solid module itself: the solid's functions in a table. Only the
// table's function is exported.

#include "cli/SolidModule.h"
#include "model/SolidShape.h"

namespace {
using virdal::model::DrillSolid;
}  // namespace

extern "C" __attribute__((visibility("default"))) const virdal::cli::SolidEntryPoints*
virdal_cli_solid_entry_points() {
  static const virdal::cli::SolidEntryPoints entry{
      virdal::cli::kSolidModuleVersion,
      &virdal::model::BuildDrillSolid,
      [](DrillSolid::Impl* impl) { delete impl; },
      [](const DrillSolid& s) { return s.volume(); },
      [](const DrillSolid& s) { return s.boundingBox(); },
      [](const DrillSolid& s) { return s.tolerance(); },
      [](const DrillSolid& s) { return s.faceCount(); },
      [](const DrillSolid& s, double deflection) { return s.triangulate(deflection); },
      [](const DrillSolid& s, double deflection) { return s.stlBytes(deflection); },
      [](const DrillSolid& s) { return s.defaultDeflection(); }};
  return &entry;
}
