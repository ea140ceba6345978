// The picture module itself: the renderer's entry points in a table. Only the
// table's function is exported; the renderer, the engine and everything else
// linked in stay the module's own.

#include "cli/PicturesModule.h"

#include "common/WriteFile.h"
#include "model/render/MeshPicture.h"

#include <QCoreApplication>

namespace {
void WriteModelPicture(const virdal::model::Mesh& mesh, const std::string& path, double dpi) {
  const QByteArray png = virdal::model::MeshPicturePng(mesh, dpi);
  virdal::WriteFileReplacing(path, std::string_view(png.constData(), std::size_t(png.size())));
}
}  // namespace

extern "C" __attribute__((visibility("default"))) const virdal::cli::PictureEntryPoints*
virdal_cli_picture_entry_points() {
  static const virdal::cli::PictureEntryPoints entry{
      virdal::cli::kPictureModuleVersion, sizeof(virdal::cad::Drawing),
      &virdal::render::WriteRendered, &virdal::render::RenderPdfPages,
      &virdal::render::PictureApplication, &virdal::render::RenderedBytes,
      &virdal::render::RenderPdfPagesOf, &WriteModelPicture};
  return &entry;
}
