#pragma once
// The drill's solid, made from the drill model (drawing/DrillGeometry.h):
// one closed solid in millimetres of the part, the drill's axis along z from
// the tip (z = 0) to the shank's end (z = р4), the blade's width along x and
// its thickness along y. The solid's kernel (OpenCASCADE) stays inside
// model/: nothing of it shows in this header.
//
// Where the program is built without the kernel (the Windows build),
// BuildDrillSolid refuses every drill with kModelsOnLinux; the density table
// and the mass work everywhere.

#include "drawing/DrillGeometry.h"
#include "model/Mesh.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace virdal::model {

// Whether this build makes solids at all.
bool ModelsAvailable();

// The refusal of a build without the kernel.
inline constexpr const char* kModelsOnLinux = "Трёхмерные модели делает программа для Linux";

// A step on a solid failed (the kernel refused an operation); what() is the
// Russian message.
class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Box {
  double xmin = 0, ymin = 0, zmin = 0, xmax = 0, ymax = 0, zmax = 0;
};

// What the STEP file names: the product («000.000-01 Сверло»), the material
// and the mass in kilograms (no mass when it is not known).
struct StepProduct {
  std::string designation;  // обозначение_детали
  std::string name;         // наименование_детали
  std::string material;     // наименование_и_марка_материала
  std::optional<double> massKg;
};

// The product's name as the STEP file writes it: "DESIGNATION NAME", either
// part left out when empty.
std::string StepProductName(const StepProduct& p);

class DrillSolid {
 public:
  DrillSolid(DrillSolid&&) noexcept;
  DrillSolid& operator=(DrillSolid&&) noexcept;
  ~DrillSolid();

  // The solid's volume, mm³.
  double volume() const;
  // The axis-aligned box around the solid, mm.
  Box boundingBox() const;
  // The tolerance the solid was made with (scaled with the drill), mm.
  double tolerance() const;
  // Number of faces of the solid.
  int faceCount() const;

  // The solid's surface as triangles no farther than `deflection` (mm) from
  // it; deflection <= 0 takes a default scaled with the drill. Watertight.
  Mesh triangulate(double deflection = 0) const;

  // The solid as a STEP AP214 file (the bytes of the file). Throws
  // ModelError. Defined in virdal_model_step (link it to use this).
  std::string stepBytes(const StepProduct& product) const;
  // The solid as a binary STL file (its triangulate(deflection)).
  std::string stlBytes(double deflection = 0) const;

  // The default deflection of triangulate() for this drill, mm.
  double defaultDeflection() const;

  struct Impl;
  // For model/'s own sources and its tests (model/SolidShape.h).
  const Impl& impl() const { return *impl_; }

 private:
  friend struct SolidMaker;
  explicit DrillSolid(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The solid of the drill, or the reason there is none.
struct SolidOutcome {
  std::optional<DrillSolid> solid;
  // Why no solid was made (Russian), empty when there is one: the model's
  // violations one a line, the kernel's failure, or kModelsOnLinux.
  std::string refusal;
};

// The solid of this drill model. Never throws: a model with violations, or
// a solid the kernel cannot make valid, gives the refusal.
SolidOutcome BuildDrillSolid(const geometry::DrillGeometry& g);

// --- Mass -------------------------------------------------------------------

// Density of a material by its name (наименование_и_марка_материала), g/cm³.
struct Density {
  double gPerCm3 = 7.85;
  bool known = false;  // false: the name is not in the table, 7,85 taken
  std::string grade;   // the table's grade the name matched ("9ХС"), empty when unknown
};
Density DensityOf(const std::string& material);

struct Mass {
  double kg = 0;
  Density density;
  // A note to print beside it when the density was not known (Russian),
  // empty otherwise.
  std::string note;
};
// The mass of `volumeMm3` of this material.
Mass MassOf(double volumeMm3, const std::string& material);

// A mass as the catalogue's texts write it, in kilograms with a decimal
// comma: three decimals ("0,120"), more for a part under 10 g so that two
// significant digits show ("0,0052", "0,00012").
std::string MassText(double kg);

}  // namespace virdal::model
