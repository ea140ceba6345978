// model -o FILE.png: the solid's picture. Not made yet: the picture of the
// solid's mesh comes with the program's renderer.

#include "cli/ModelOutput.h"

#include <stdexcept>

namespace virdal::cli {

void WriteModelPicture(const model::DrillSolid&, const QString&) {
  throw std::runtime_error("картинка модели (.png) пока не делается: сохраните модель как .step или .stl");
}

}  // namespace virdal::cli
