// libFuzzer target: any input runs on a drawing from the template without a
// crash, a hang, undefined behaviour or unbounded memory; then everything it
// made can be measured, written as DXF and rendered.

#include "cad/Dxf.h"
#include "cad/Extents.h"
#include "cad/Interpreter.h"
#include "cad/render/RenderFiles.h"
#include "cad/Template.h"

#include <QGuiApplication>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

std::string g_dxfPath;

// The renderer draws drawings that lie within 100 m of the sheet: it cuts
// dashed lines into dashes before clipping them to the sheet, so a line
// kilometres long costs its length in dashes. Anything farther out is only
// written.
bool NearTheSheet(const virdal::cad::Drawing& d) {
  const virdal::cad::Box b = virdal::cad::DrawingExtents(d);
  const double far = 1e5;
  return b.empty() || (b.min.x > -far && b.min.y > -far && b.max.x < far && b.max.y < far);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "cad_interpreter_fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);  // fonts for the texts
  const auto dir = std::filesystem::temp_directory_path() / ("virdal-fuzz-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  g_dxfPath = (dir / "drawing.dxf").string();
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(g_dxfPath).parent_path(), ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const virdal::cad::Drawing kTemplate = virdal::cad::MakeTemplate();
  virdal::cad::Drawing d = kTemplate;
  virdal::cad::RunScript(d, std::string_view(reinterpret_cast<const char*>(data), size));
  for (const virdal::cad::Entity& e : d.entities) (void)virdal::cad::EntityExtents(d, e);
  virdal::cad::WriteDxf(d, g_dxfPath);
  if (NearTheSheet(d)) (void)virdal::render::RenderImage(d, 10);
  return 0;
}
