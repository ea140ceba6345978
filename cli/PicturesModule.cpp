// The picture module itself: the renderer's entry points in a table. Only the
// table's function is exported; the renderer, the engine and everything else
// linked in stay the module's own.

#include "cli/PicturesModule.h"

#include <QCoreApplication>

extern "C" __attribute__((visibility("default"))) const virdal::cli::PictureEntryPoints*
virdal_cli_picture_entry_points() {
  static const virdal::cli::PictureEntryPoints entry{
      virdal::cli::kPictureModuleVersion, sizeof(virdal::cad::Drawing),
      &virdal::render::WriteRendered, &virdal::render::RenderPdfPages,
      &virdal::render::PictureApplication, &virdal::render::RenderedBytes,
      &virdal::render::RenderPdfPagesOf};
  return &entry;
}
