// model/DrillSolid.h's solid for virdal-cli: every call goes to the solid
// module (SolidModule.h), loaded the first time a solid is made. The solid's
// data is the module's; this side only holds its pointer.

#include "cli/ModuleLoad.h"
#include "cli/SolidModule.h"

#include <string>

namespace virdal::model {

// Never made here: a solid's data is made and freed by the module.
struct DrillSolid::Impl {};

namespace {

const cli::SolidEntryPoints& Module() {
  static const cli::LoadedModule<cli::SolidEntryPoints> module = cli::LoadModule<cli::SolidEntryPoints>(
      std::string(cli::kSolidModuleName) + ".so", cli::kSolidEntryName, QStringLiteral("модуль трёхмерных моделей"),
      [](const cli::SolidEntryPoints& e) { return e.version == cli::kSolidModuleVersion; });
  if (!module.entries) throw ModelError(module.failure.toStdString());
  return *module.entries;
}

}  // namespace

bool ModelsAvailable() { return true; }

SolidOutcome BuildDrillSolid(const geometry::DrillGeometry& g) { return Module().build(g); }

DrillSolid::DrillSolid(DrillSolid&&) noexcept = default;
DrillSolid& DrillSolid::operator=(DrillSolid&& other) noexcept {
  if (this != &other) {
    if (impl_) Module().free(impl_.release());
    impl_ = std::move(other.impl_);
  }
  return *this;
}
DrillSolid::~DrillSolid() {
  if (impl_) Module().free(impl_.release());
}

double DrillSolid::volume() const { return Module().volume(*this); }
Box DrillSolid::boundingBox() const { return Module().boundingBox(*this); }
double DrillSolid::tolerance() const { return Module().tolerance(*this); }
int DrillSolid::faceCount() const { return Module().faceCount(*this); }
Mesh DrillSolid::triangulate(double deflection) const { return Module().triangulate(*this, deflection); }
std::string DrillSolid::stlBytes(double deflection) const { return Module().stlBytes(*this, deflection); }
double DrillSolid::defaultDeflection() const { return Module().defaultDeflection(*this); }

}  // namespace virdal::model
