// Pictures.h for virdal-cli: the renderer is loaded from the picture module
// beside the program the first time a picture is asked for.

#include "common/OutputTarget.h"
#include "cli/PicturesModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <mutex>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace virdal::render {

namespace {

QString ProgramFolder() {
#if defined(_WIN32)
  wchar_t buf[32768];
  const DWORD n = GetModuleFileNameW(nullptr, buf, 32768);
  return QFileInfo(QString::fromWCharArray(buf, static_cast<int>(n))).absolutePath();
#else
  return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
#endif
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
    auto* library = new QLibrary(QDir(render::ProgramFolder()).filePath(QString::fromLatin1(cli::kPictureModuleName)));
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
