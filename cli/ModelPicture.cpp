// model -o FILE.png: the solid's shaded picture, drawn by the picture module
// (loaded only for it, as for the drawings' pictures).

#include "cli/ModelOutput.h"

#include "cli/PicturesModule.h"
#include "common/OutputTarget.h"

namespace virdal::cli {

void WriteModelPicture(const model::DrillSolid& solid, const QString& path, double dpi) {
  // The module's file writer does not know the catalogue this program
  // opened: the target is checked here first.
  CheckNotCatalogue(path.toStdString());
  LoadedPictureModule().writeModelPicture(solid.triangulate(), path.toStdString(), dpi);
}

}  // namespace virdal::cli
