// The STEP module itself: the writer's entry point in a table. Only the
// table's function is exported.

#include "cli/StepModule.h"

namespace {
std::string StepBytes(const virdal::model::DrillSolid& solid, const virdal::model::StepProduct& product) {
  return solid.stepBytes(product);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) const virdal::cli::StepEntryPoints* virdal_cli_step_entry_points() {
  static const virdal::cli::StepEntryPoints entry{virdal::cli::kStepModuleVersion, &StepBytes};
  return &entry;
}
