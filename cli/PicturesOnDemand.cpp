// Pictures.h for virdal-cli: the renderer is loaded from the picture module
// beside the program (or in the installed package's lib/virdal) the first
// time a picture is asked for.

#include "common/OutputTarget.h"
#include "common/ProgramFiles.h"
#include "cli/PicturesModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <mutex>
#include <stdexcept>

namespace virdal::render {

namespace {

// The module's file: beside the program, or where the package installs it.
QString ModuleFile() {
#if defined(_WIN32)
  const QString file = QString::fromLatin1(cli::kPictureModuleName) + QStringLiteral(".dll");
#else
  const QString file = QString::fromLatin1(cli::kPictureModuleName) + QStringLiteral(".so");
#endif
  return QString::fromStdString(ProgramFilePath(file.toStdString(), ProgramFileKind::Helper));
}

}  // namespace

}  // namespace virdal::render

namespace virdal::cli {

const PictureEntryPoints& LoadedPictureModule() {
  static const cli::PictureEntryPoints* entry = nullptr;
  static QString failure;
  static std::once_flag once;
  std::call_once(once, [] {
    // Kept loaded to the end of the program: its application lives as long.
    auto* library = new QLibrary(render::ModuleFile());
    const auto get = reinterpret_cast<VirdalPictureEntry>(library->resolve(cli::kPictureEntryName));
    if (!get) {
      failure = QStringLiteral("Не удалось загрузить модуль рисования «%1»: %2")
                    .arg(QDir::toNativeSeparators(library->fileName()), library->errorString());
      return;
    }
    const cli::PictureEntryPoints* e = get();
    if (e->version != cli::kPictureModuleVersion || e->drawingSize != sizeof(cad::Drawing)) {
      failure = QStringLiteral("Модуль рисования «%1» от другой сборки программы: переустановите её")
                    .arg(QDir::toNativeSeparators(library->fileName()));
      return;
    }
    entry = e;
  });
  if (!entry) throw std::runtime_error(failure.toStdString());
  return *entry;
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
