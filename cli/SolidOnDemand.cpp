// model/DrillSolid.h's solid for virdal-cli: every call goes to the solid
// module (SolidModule.h), loaded the first time a solid is made. The solid's
// data is the module's; this side only holds its pointer.

#include "cli/SolidModule.h"
#include "common/ProgramFiles.h"

#include <QDir>
#include <QLibrary>
#include <QString>

#include <mutex>
#include <stdexcept>

namespace virdal::model {

// Never made here: a solid's data is made and freed by the module.
struct DrillSolid::Impl {};

namespace {

const cli::SolidEntryPoints& Module() {
  static const cli::SolidEntryPoints* entry = nullptr;
  static QString failure;
  static std::once_flag once;
  std::call_once(once, [] {
    // Beside the program, or where the package installs it. Kept loaded to
    // the end of the program.
    auto* library = new QLibrary(QString::fromStdString(
        ProgramFilePath(std::string(cli::kSolidModuleName) + ".so", ProgramFileKind::Helper)));
    const auto get = reinterpret_cast<VirdalSolidEntry>(library->resolve(cli::kSolidEntryName));
    if (!get) {
      failure = QStringLiteral("Не удалось загрузить модуль трёхмерных моделей «%1»: %2")
                    .arg(QDir::toNativeSeparators(library->fileName()), library->errorString());
      return;
    }
    const cli::SolidEntryPoints* e = get();
    if (e->version != cli::kSolidModuleVersion) {
      failure = QStringLiteral("Модуль трёхмерных моделей «%1» от другой сборки программы: переустановите её")
                    .arg(QDir::toNativeSeparators(library->fileName()));
      return;
    }
    entry = e;
  });
  if (!entry) throw ModelError(failure.toStdString());
  return *entry;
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
