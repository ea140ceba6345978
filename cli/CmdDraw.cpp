// draw: the drawing of one stored drill made by the built-in engine, written
// as a file by its extension: .dxf, or rendered as .pdf, .svg or .png.

#include "store/Catalogue.h"
#include "cli/Command.h"
#include "cli/DrawBatchCommand.h"
#include "app/DrawDrill.h"
#include "cad/Dxf.h"
#include "acad/EngineLink.h"
#include "cli/LayoutOption.h"
#include "cad/render/Pictures.h"

#include <QFileInfo>

#include <stdexcept>

namespace virdal::cli {
namespace {

int Draw(Context& ctx) {
  if (DrawsMany(ctx)) return DrawMany(ctx);
  const int id = IntOption(ctx, "--id");
  const QString out = Option(ctx, "-o");
  if (out.isEmpty()) throw std::runtime_error("не задан файл чертежа (-o ФАЙЛ.dxf|.pdf|.svg|.png)");
  const QString ext = QFileInfo(out).suffix().toLower();
  if (ext != "dxf" && ext != "pdf" && ext != "svg" && ext != "png")
    throw std::runtime_error(("формат «" + ext +
                              "» не поддерживается: файл чертежа должен иметь расширение .dxf, .pdf, .svg или .png")
                                 .toStdString());
  double dpi = render::kDefaultPngDpi;
  if (const QString d = Option(ctx, "--dpi"); !d.isEmpty()) {
    bool ok = false;
    dpi = QString(d).replace(',', '.').toDouble(&ok);
    if (!ok || !(dpi >= 10 && dpi <= 1200))
      throw std::runtime_error(("--dpi «" + d + "»: нужно число от 10 до 1200").toStdString());
  }
  const DrawingLayout layout = LayoutOption(ctx);
  render::SvgText svgText = render::SvgText::Outlines;
  if (const QString t = Option(ctx, "--svg-text"); !t.isEmpty()) {
    const auto parsed = render::SvgTextFromName(t);
    if (!parsed) throw std::runtime_error(("--svg-text «" + t + "»: нужно outlines или live").toStdString());
    svgText = *parsed;
  }
  const std::unique_ptr<Catalogue> catalogue = OpenCatalogue(ctx, true);
  EngineLink link;
  const ChosenDrawing chosen = DrawDrill(*catalogue, id, link, layout);
  if (Flag(ctx, "--messages")) {
    // A fitted drawing says so, with its scales, before the engine's messages;
    // so does a drawing of sizes that make no part as drawn.
    std::string note = chosen.layout == DrawingLayout::Fitted ? LayoutNote(chosen) + "\n" : "";
    if (const std::string part = PartViolationsNote(chosen); !part.empty()) note += part + "\n";
    Err(QString::fromStdString(note + link.messageText()));
  }
  if (ext == "dxf")
    cad::WriteDxf(*link.document(), out.toStdString());
  else
    render::WriteRendered(*link.document(), out, dpi, svgText);
  return 0;
}

const CommandRegistration registration(
    "draw",
    "draw --id N -o ФАЙЛ.dxf|.pdf|.svg|.png [--dpi 150] [--svg-text outlines|live] [--messages]\n"
    "       [--layout classic|fitted|auto]\n"
    "                                     чертёж сверла N встроенным чертёжным модулем; "
    "--dpi: разрешение PNG; --svg-text: тексты SVG кривыми (с невидимым текстом для поиска) "
    "или живым текстом; --messages: его сообщения в stderr\n"
    "  " DRAW_MANY_USAGE,
    {"--id=", "-o=", "--dpi=", "--svg-text=", "--messages", "--layout=",
     DRAW_MANY_OPTIONS},
    Draw);

}  // namespace
}  // namespace virdal::cli
