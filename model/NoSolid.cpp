// A build without the solid's kernel: every drill is refused with the
// message that the Linux program makes 3D models.

#include "model/DrillSolid.h"

namespace virdal::model {

struct DrillSolid::Impl {};

bool ModelsAvailable() { return false; }

SolidOutcome BuildDrillSolid(const geometry::DrillGeometry&) {
  SolidOutcome o;
  o.refusal = kModelsOnLinux;
  return o;
}

// No solid is ever made, so none of these is reached; they exist for the linker.
DrillSolid::DrillSolid(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DrillSolid::DrillSolid(DrillSolid&&) noexcept = default;
DrillSolid& DrillSolid::operator=(DrillSolid&&) noexcept = default;
DrillSolid::~DrillSolid() = default;
double DrillSolid::volume() const { return 0; }
Box DrillSolid::boundingBox() const { return {}; }
double DrillSolid::tolerance() const { return 0; }
int DrillSolid::faceCount() const { return 0; }
double DrillSolid::defaultDeflection() const { return 0; }
Mesh DrillSolid::triangulate(double) const { return {}; }
std::string DrillSolid::stepBytes(const StepProduct&) const { throw ModelError(kModelsOnLinux); }
std::string DrillSolid::stlBytes(double) const { throw ModelError(kModelsOnLinux); }

}  // namespace virdal::model
