/*
 * Makes a drill's model through a replaceable maker, falling back on the solid's module, and
 * writes it to a file. MakeDrillModel completes what either returns: it sets the material, and a
 * refusal text when there is neither solid nor reason. WriteDrillModel settles the format from the
 * path first and only then asks for the solid.
 */
#include "app/DrillModel.h"

#include "common/WriteFile.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <stdexcept>

namespace virdal {

// The solid's module's side (DrillModelSolid.cpp, or DrillModelNone.cpp in
// a build without it).
DrillModel MakeSolidDrillModel(const Sizes& sizes, const PartTexts& texts);
bool SolidModelsAvailable();

namespace {
std::mutex makerLock;
DrillModelMaker& Maker() {
  static DrillModelMaker maker;
  return maker;
}
}  // namespace

void SetDrillModelMaker(DrillModelMaker maker) {
  const std::lock_guard hold(makerLock);
  Maker() = std::move(maker);
}

bool DrillModelsAvailable() {
  {
    const std::lock_guard hold(makerLock);
    if (Maker()) return true;
  }
  return SolidModelsAvailable();
}

DrillModel MakeDrillModel(const Sizes& sizes, const PartTexts& texts) {
  // The maker is copied under the lock and called outside it, so a long build holds up no other
  // thread and a maker may itself call SetDrillModelMaker.
  DrillModelMaker maker;
  {
    const std::lock_guard hold(makerLock);
    maker = Maker();
  }
  DrillModel m = maker ? maker(sizes, texts) : MakeSolidDrillModel(sizes, texts);
  m.material = texts.наименование_и_марка_материала;
  if (!m.solid && m.refusal.empty()) m.refusal = "Модель сверла не построена";
  return m;
}

std::optional<ModelFileFormat> ModelFormatOf(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of("/\\");
  // A dot before the last slash belongs to a folder: "v1.2/drill" has its dot at 2 and its slash
  // at 4, hence no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ext == "step" || ext == "stp") return ModelFileFormat::Step;
  if (ext == "stl") return ModelFileFormat::Stl;
  return std::nullopt;
}

void WriteDrillModel(const DrillModel& m, const std::string& path) {
  const std::optional<ModelFileFormat> format = ModelFormatOf(path);
  if (!format)
    throw std::runtime_error("Модель сверла сохраняется в файл .step (.stp) или .stl, а не «" + path + "»");
  if (!m.solid) throw std::runtime_error(m.refusal.empty() ? "Модели сверла нет" : m.refusal);
  WriteFileReplacing(path, m.solid->FileBytes(*format));
}

}  // namespace virdal
