// The drill's model made by the solid's module (model/).

#include "app/DrillModel.h"

#include "app/StepWriter.h"
#include "drawing/DrillGeometry.h"
#include "model/DrillSolid.h"

#include <mutex>
#include <stdexcept>

namespace virdal {

namespace {

std::mutex stepLock;
// Holds the one writer shared by the whole process; touch it only with stepLock held.
StepWriter& Step() {
  static StepWriter writer;
  return writer;
}

std::string StepOf(const model::DrillSolid& solid, const model::StepProduct& product) {
  // Copied under the lock and called after its release, so a long export blocks no SetStepWriter
  // call.
  StepWriter writer;
  {
    const std::lock_guard hold(stepLock);
    writer = Step();
  }
  if (!writer) throw std::runtime_error("Эта программа не записывает модели STEP: сохраните модель как .stl");
  return writer(solid, product);
}

// Owns the solid together with the product data, so a STEP file can be written after the sizes and
// texts it came from are gone; STL needs the solid alone.
class Solid : public DrillModelSolid {
 public:
  Solid(model::DrillSolid solid, model::StepProduct product)
      : solid_(std::move(solid)), product_(std::move(product)) {}
  model::Mesh Triangulate() const override { return solid_.triangulate(); }
  std::string FileBytes(ModelFileFormat format) const override {
    return format == ModelFileFormat::Step ? StepOf(solid_, product_) : solid_.stlBytes();
  }
  double volume() const { return solid_.volume(); }

 private:
  model::DrillSolid solid_;
  model::StepProduct product_;
};

}  // namespace

void SetStepWriter(StepWriter writer) {
  const std::lock_guard hold(stepLock);
  Step() = std::move(writer);
}

bool SolidModelsAvailable() { return model::ModelsAvailable(); }

DrillModel MakeSolidDrillModel(const Sizes& sizes, const PartTexts& texts) {
  DrillModel m;
  model::SolidOutcome made = model::BuildDrillSolid(geometry::BuildDrillGeometry(sizes));
  // Without a solid the volume and mass stay 0 and only the module's refusal is handed on.
  if (!made.solid) {
    m.refusal = made.refusal;
    return m;
  }
  // What is read from the solid must be read before it is moved into Solid below.
  m.volumeMm3 = made.solid->volume();
  const model::Mass mass = model::MassOf(m.volumeMm3, texts.наименование_и_марка_материала);
  m.massKg = mass.kg;
  m.massText = model::MassText(mass.kg);
  m.densityGPerCm3 = mass.density.gPerCm3;
  m.densityNote = mass.note;
  model::StepProduct product;
  product.designation = texts.обозначение_детали;
  product.name = texts.наименование_детали;
  product.material = texts.наименование_и_марка_материала;
  // The same value as massKg, so the STEP product and the model agree on the mass.
  product.massKg = mass.kg;
  m.solid = std::make_shared<const Solid>(std::move(*made.solid), std::move(product));
  return m;
}

}  // namespace virdal
