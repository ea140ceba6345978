// design: computes a drill for a hole and stores it in the catalogue.

#include <stdexcept>

#include "Catalogue.h"
#include "Command.h"
#include "NumberText.h"
#include "SizeCalculation.h"

namespace virdal::cli {
namespace {

double Millimetres(const Context& ctx, const QString& option, const QString& what) {
  const QString text = Option(ctx, option).trimmed();
  if (text.isEmpty())
    throw std::runtime_error(("не задан " + option + " (" + what + ")").toStdString());
  std::string t = text.toStdString();
  for (char& c : t)
    if (c == '.') c = ',';
  try {
    return ValueOfText(t, ',');
  } catch (const std::invalid_argument&) {
    throw std::runtime_error(
        ("«" + text + "» не является числом (" + what + ", " + option + ")").toStdString());
  }
}

int Design(Context& ctx) {
  const double diameter = Millimetres(ctx, "--diameter", "диаметр отверстия, мм");
  const double depth = Millimetres(ctx, "--depth", "глубина отверстия, мм");
  const Sizes sizes = CalculateSizes(diameter, depth);
  Catalogue catalogue(ctx.db);
  const DesignedDrill drill = catalogue.appendDrill(sizes);
  const std::array<QString, 14> texts = catalogue.sizeTexts(drill.id);
  QString out = "id=" + QString::number(drill.id) + "\ndesignation=" + drill.designation + "\n";
  for (int i = 0; i < 14; ++i) out += QString::fromUtf8(kSizeNames[i]) + "=" + texts[i] + "\n";
  Out(out);
  return 0;
}

const CommandRegistration registration(
    "design", "design --diameter D --depth H      сохранить новое сверло для отверстия", Design);

}  // namespace
}  // namespace virdal::cli
