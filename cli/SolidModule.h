#pragma once
// virdal-cli's solid module: the drill's solid (model/, OpenCASCADE's
// modelling toolkits) in a library of its own (virdal-cli-solid), loaded the
// first time a command makes a solid (`model`, the mass in `show`), so that
// every other command starts without OpenCASCADE. In virdal-cli the solid's
// functions (model/DrillSolid.h) are those of SolidOnDemand.cpp, which hand
// each call to the module; a solid is made and freed by the module.

#include "model/DrillSolid.h"

#include <string>

namespace virdal::cli {

struct SolidEntryPoints {
  // Both sides are built together; a module of another build is refused.
  int version;
  model::SolidOutcome (*build)(const geometry::DrillGeometry&);
  void (*free)(model::DrillSolid::Impl*);
  double (*volume)(const model::DrillSolid&);
  model::Box (*boundingBox)(const model::DrillSolid&);
  double (*tolerance)(const model::DrillSolid&);
  int (*faceCount)(const model::DrillSolid&);
  model::Mesh (*triangulate)(const model::DrillSolid&, double);
  std::string (*stlBytes)(const model::DrillSolid&, double);
  double (*defaultDeflection)(const model::DrillSolid&);
};

inline constexpr int kSolidModuleVersion = 1;
inline constexpr const char* kSolidModuleName = "virdal-cli-solid";
inline constexpr const char* kSolidEntryName = "virdal_cli_solid_entry_points";

}  // namespace virdal::cli

extern "C" {
using VirdalSolidEntry = const virdal::cli::SolidEntryPoints* (*)();
}
