// show: the 14 sizes of one drill as the size labels show them, and its
// mass by its solid.

#include "store/Catalogue.h"
#include "cli/Command.h"
#include "cli/ModelOutput.h"
#include "sizing/Sizes.h"

#include <algorithm>
#include <stdexcept>

namespace virdal::cli {
namespace {

int Show(Context& ctx) {
  const int id = IntOption(ctx, "--id");
  const std::unique_ptr<Catalogue> catalogue = OpenCatalogue(ctx, true);
  const std::array<QString, 14> texts = catalogue->sizeTexts(id);
  if (std::all_of(texts.begin(), texts.end(), [](const QString& t) { return t.isEmpty(); }))
    throw std::runtime_error(
        ("Сверло id=" + QString::number(id) + ": нет его строки в таблице «Размеры»").toStdString());
  QString out;
  for (int i = 0; i < 14; ++i) out += QString::fromUtf8(kSizeNames[i]) + "=" + texts[i] + "\n";
  // After the sizes, the mass by the drill's solid.
  try {
    out += ModelMassLine(catalogue->loadDrillForDrawing(id)) + "\n";
  } catch (const std::exception& e) {
    out += "масса по модели=нет: " + QString::fromUtf8(e.what()).replace('\n', ' ') + "\n";
  }
  Out(out);
  return 0;
}

const CommandRegistration registration("show",
                                       "show --id N                        размеры сверла N и его масса по модели",
                                       {"--id="}, Show);

}  // namespace
}  // namespace virdal::cli
