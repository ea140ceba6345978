// StepFileBytes for virdal-cli: the STEP writer is loaded from the STEP
// module beside the program (or in the installed place) the first time a STEP file is written. A build
// without 3D models has no module: the solid refuses by itself.

#include "cli/StepModule.h"
#include "common/ProgramFiles.h"

#if defined(VIRDAL_WITH_MODEL)
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QString>

#include <mutex>
#include <stdexcept>
#endif

namespace virdal::cli {

#if defined(VIRDAL_WITH_MODEL)
namespace {

const StepEntryPoints& Module() {
  static const StepEntryPoints* entry = nullptr;
  static QString failure;
  static std::once_flag once;
  std::call_once(once, [] {
    // Beside the program, or where the package installs it. Kept loaded to
    // the end of the program.
    auto* library = new QLibrary(QString::fromStdString(
        ProgramFilePath(std::string(kStepModuleName) + ".so", ProgramFileKind::Helper)));
    const auto get = reinterpret_cast<VirdalStepEntry>(library->resolve(kStepEntryName));
    if (!get) {
      failure = QStringLiteral("Не удалось загрузить модуль STEP «%1»: %2")
                    .arg(QDir::toNativeSeparators(library->fileName()), library->errorString());
      return;
    }
    const StepEntryPoints* e = get();
    if (e->version != kStepModuleVersion) {
      failure = QStringLiteral("Модуль STEP «%1» от другой сборки программы: переустановите её")
                    .arg(QDir::toNativeSeparators(library->fileName()));
      return;
    }
    entry = e;
  });
  if (!entry) throw std::runtime_error(failure.toStdString());
  return *entry;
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
