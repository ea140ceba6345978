// draw: the drawing of one stored drill made by the built-in engine, written
// as a file (.dxf).

#include "Catalogue.h"
#include "Command.h"
#include "DrawDrill.h"
#include "Dxf.h"
#include "EngineLink.h"

#include <QFileInfo>

#include <stdexcept>

namespace virdal::cli {
namespace {

int Draw(Context& ctx) {
  const int id = IntOption(ctx, "--id");
  const QString out = Option(ctx, "-o");
  if (out.isEmpty()) throw std::runtime_error("не задан файл чертежа (-o ФАЙЛ.dxf)");
  const QString ext = QFileInfo(out).suffix().toLower();
  if (ext != "dxf")
    throw std::runtime_error(
        ("формат «" + ext + "» не поддерживается: файл чертежа должен иметь расширение .dxf")
            .toStdString());
  Catalogue catalogue(ctx.db);
  EngineLink link;
  DrawDrill(catalogue, id, link);
  if (Flag(ctx, "--messages")) {
    const std::string m = link.messageText();
    Err(QString::fromStdString(m));
  }
  cad::WriteDxf(*link.document(), out.toStdString());
  return 0;
}

const CommandRegistration registration(
    "draw",
    "draw --id N -o ФАЙЛ.dxf [--messages]\n"
    "                                     чертёж сверла N встроенным чертёжным модулем; "
    "--messages: его сообщения в stderr",
    Draw);

}  // namespace
}  // namespace virdal::cli
