#pragma once
// virdal-cli's STEP module: the STEP writer (virdal_model_step) in a library
// of its own (virdal-cli-step), loaded only when a STEP file is written: its
// document toolkits bring OpenCASCADE's visualization libraries (X11,
// fontconfig), which no other command loads.

#include "model/DrillSolid.h"

#include <string>

namespace virdal::cli {

struct StepEntryPoints {
  // Both sides are built together; a module of another build is refused.
  int version;
  std::string (*stepBytes)(const model::DrillSolid&, const model::StepProduct&);
};

inline constexpr int kStepModuleVersion = 1;
inline constexpr const char* kStepModuleName = "virdal-cli-step";
inline constexpr const char* kStepEntryName = "virdal_cli_step_entry_points";

// The STEP file of the solid, through the module (ModelOutput's StepFileBytes).
std::string StepFileBytes(const model::DrillSolid& solid, const model::StepProduct& product);

}  // namespace virdal::cli

extern "C" {
using VirdalStepEntry = const virdal::cli::StepEntryPoints* (*)();
}
