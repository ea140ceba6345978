#pragma once
// A stored drill's 3D model for the windows and virdal-cli: its solid made
// from its sizes, its mass by its material, and the model written as a STEP
// or STL file the way every other output of the program is written. The
// solid's module (model/) stays behind this header: a build without it
// refuses every model with a Russian message.

#include "model/Mesh.h"
#include "records/DrillRecords.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace virdal {

enum class ModelFileFormat { Step, Stl };

// The solid of a drill, made: its surface and its files.
class DrillModelSolid {
 public:
  virtual ~DrillModelSolid() = default;
  // The surface as triangles at the solid's own deflection.
  virtual model::Mesh Triangulate() const = 0;
  // The file's bytes (STEP naming the product, material and mass). Throws
  // std::runtime_error (Russian).
  virtual std::string FileBytes(ModelFileFormat format) const = 0;
};

struct DrillModel {
  // The solid; null when there is none, and `refusal` says why in Russian
  // (the sizes make no real part, or the build makes no 3D models).
  std::shared_ptr<const DrillModelSolid> solid;
  std::string refusal;
  double volumeMm3 = 0;
  // The mass by the material of the drill's parts row.
  double massKg = 0;
  std::string massText;        // as the catalogue writes a mass: "0,120"
  double densityGPerCm3 = 0;
  std::string densityNote;     // a material the density table does not know
  std::string material;        // наименование_и_марка_материала
};

// The model of a drill of these sizes and texts (seconds of work; callable
// on any thread). Never throws for the sizes: a refusal comes back instead.
DrillModel MakeDrillModel(const Sizes& sizes, const PartTexts& texts);

// Whether this build makes 3D models at all.
bool DrillModelsAvailable();

// Tests give the models of their own drills here (nullptr: the solid's).
using DrillModelMaker = std::function<DrillModel(const Sizes&, const PartTexts&)>;
void SetDrillModelMaker(DrillModelMaker maker);

// The format a file name asks for by its extension (.step, .stp, .stl,
// letter case ignored); nothing for any other.
std::optional<ModelFileFormat> ModelFormatOf(const std::string& path);

// Writes the model as `path` (UTF-8) in the format its extension names,
// through WriteFileReplacing: never over the open catalogue, an earlier file
// left whole on a failure. Throws std::runtime_error (Russian), the refusal
// when there is no solid.
void WriteDrillModel(const DrillModel& m, const std::string& path);

}  // namespace virdal
