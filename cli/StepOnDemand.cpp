// StepFileBytes for virdal-cli: the STEP writer is loaded from the STEP
// module beside the program (or in the installed place) the first time a STEP file is written. A build
// without 3D models has no module: the solid refuses by itself.

#include "cli/StepModule.h"

#if defined(VIRDAL_WITH_MODEL)
#include "cli/ModuleLoad.h"

#include <stdexcept>
#include <string>
#endif

namespace virdal::cli {

#if defined(VIRDAL_WITH_MODEL)
namespace {

const StepEntryPoints& Module() {
  static const LoadedModule<StepEntryPoints> module = LoadModule<StepEntryPoints>(
      std::string(kStepModuleName) + ".so", kStepEntryName, QStringLiteral("модуль STEP"),
      [](const StepEntryPoints& e) { return e.version == kStepModuleVersion; });
  if (!module.entries) throw std::runtime_error(module.failure.toStdString());
  return *module.entries;
}

}  // namespace

std::string StepFileBytes(const model::DrillSolid& solid, const model::StepProduct& product) {
  return Module().stepBytes(solid, product);
}
#else
std::string StepFileBytes(const model::DrillSolid& solid, const model::StepProduct& product) {
  return solid.stepBytes(product);
}
#endif

}  // namespace virdal::cli
