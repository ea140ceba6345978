// design: computes a drill for a hole and stores it in the catalogue.

#include <stdexcept>

#include "Catalogue.h"
#include "Command.h"
#include "DesignDrill.h"
#include "Sizes.h"

namespace virdal::cli {
namespace {

int Design(Context& ctx) {
  const QString diameter = Option(ctx, "--diameter").trimmed();
  const QString depth = Option(ctx, "--depth").trimmed();
  if (diameter.isEmpty()) throw std::runtime_error("не задан --diameter (диаметр отверстия, мм)");
  if (depth.isEmpty()) throw std::runtime_error("не задан --depth (глубина отверстия, мм)");
  const std::unique_ptr<Catalogue> catalogue = OpenCatalogue(ctx);
  const DesignedDrill drill = DesignDrill(*catalogue, diameter.toStdString(), depth.toStdString(),
                                          DecimalPoint::Accepted);
  const std::array<QString, 14> texts = catalogue->sizeTexts(drill.id);
  QString out = "id=" + QString::number(drill.id) + "\ndesignation=" + drill.designation + "\n";
  for (int i = 0; i < 14; ++i) out += QString::fromUtf8(kSizeNames[i]) + "=" + texts[i] + "\n";
  Out(out);
  return 0;
}

const CommandRegistration registration(
    "design", "design --diameter D --depth H      сохранить новое сверло для отверстия",
    {"--diameter=", "--depth="}, Design);

}  // namespace
}  // namespace virdal::cli
