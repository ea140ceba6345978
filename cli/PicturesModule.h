#pragma once
// virdal-cli's picture module: the renderer and Qt Gui in a library of their
// own (virdal-cli-pictures), loaded only by the commands that make a picture,
// so that every other command starts without Qt Gui. The module hands over
// the renderer's entry points (Pictures.h) through one table.

#include "cad/render/Pictures.h"
#include "model/Mesh.h"

#include <functional>
#include <string>

namespace virdal::cli {

struct PictureEntryPoints {
  // Both sides are built together; a module of another build is refused.
  int version;
  std::size_t drawingSize;  // sizeof(cad::Drawing) as the module was built
  bool (*writeRendered)(const cad::Drawing&, const QString&, double, render::SvgText);
  QByteArray (*renderPdfPages)(const std::vector<const cad::Drawing*>&);
  std::unique_ptr<QCoreApplication> (*pictureApplication)(int&, char**);
  QByteArray (*renderedBytes)(const cad::Drawing&, const QString&, double, render::SvgText);
  QByteArray (*renderPdfPagesOf)(const std::function<bool(cad::Drawing&)>&);
  // The solid's shaded picture as a PNG file (cli/ModelOutput.h).
  void (*writeModelPicture)(const model::Mesh&, const std::string&, double);
};

inline constexpr int kPictureModuleVersion = 3;
inline constexpr const char* kPictureModuleName = "virdal-cli-pictures";
inline constexpr const char* kPictureEntryName = "virdal_cli_picture_entry_points";

// The module's table, loaded beside the program the first time it is asked
// for (PicturesOnDemand.cpp). Throws std::runtime_error (Russian) when the
// module is missing or of another build.
const PictureEntryPoints& LoadedPictureModule();

}  // namespace virdal::cli

extern "C" {
using VirdalPictureEntry = const virdal::cli::PictureEntryPoints* (*)();
}
