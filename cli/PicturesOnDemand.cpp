// Pictures.h for virdal-cli: the renderer is loaded from the picture module
// beside the program (or in the installed package's lib/virdal) the first
// time a picture is asked for.

#include "common/OutputTarget.h"
#include "cli/ModuleLoad.h"
#include "cli/PicturesModule.h"

#include <QCoreApplication>

#include <stdexcept>
#include <string>

namespace virdal::cli {

const PictureEntryPoints& LoadedPictureModule() {
  // Kept loaded to the end of the program: its application lives as long.
#if defined(_WIN32)
  const std::string file = std::string(kPictureModuleName) + ".dll";
#else
  const std::string file = std::string(kPictureModuleName) + ".so";
#endif
  static const LoadedModule<PictureEntryPoints> module = LoadModule<PictureEntryPoints>(
      file, kPictureEntryName, QStringLiteral("модуль рисования"), [](const PictureEntryPoints& e) {
        return e.version == kPictureModuleVersion && e.drawingSize == sizeof(cad::Drawing);
      });
  if (!module.entries) throw std::runtime_error(module.failure.toStdString());
  return *module.entries;
}

}  // namespace virdal::cli

namespace virdal::render {

namespace {
const cli::PictureEntryPoints& Module() { return cli::LoadedPictureModule(); }
}  // namespace

bool WriteRendered(const cad::Drawing& drawing, const QString& path, double dpi, SvgText svgText) {
  // The module has a file writer of its own, which does not know the
  // catalogue this program opened: the target is checked here first.
  CheckNotCatalogue(path.toStdString());
  return Module().writeRendered(drawing, path, dpi, svgText);
}

QByteArray RenderedBytes(const cad::Drawing& drawing, const QString& path, double dpi, SvgText svgText) {
  return Module().renderedBytes(drawing, path, dpi, svgText);
}

QByteArray RenderPdfPagesOf(const std::function<bool(cad::Drawing&)>& next) {
  return Module().renderPdfPagesOf(next);
}

QByteArray RenderPdfPages(const std::vector<const cad::Drawing*>& drawings) {
  return Module().renderPdfPages(drawings);
}

std::unique_ptr<QCoreApplication> PictureApplication(int& argc, char** argv) {
  return Module().pictureApplication(argc, argv);
}

}  // namespace virdal::render
