#include "cli/LayoutOption.h"

#include "sizing/NumberText.h"

#include <stdexcept>

namespace virdal::cli {

DrawingLayout LayoutOption(const Context& ctx) {
  try {
    return ParseDrawingLayout(Option(ctx, "--layout", DrawingLayoutName(kDefaultDrawingLayout)).toStdString());
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(std::string(e.what()) + " (--layout)");
  }
}

char SeparatorOption(const Context& ctx) {
  const QString s = Option(ctx, "--separator", QString(QChar(kPlainDecimalSeparator)));
  if (s == "," || s == ".") return s[0].toLatin1();
  throw std::runtime_error(("десятичный разделитель «" + s + "» (--separator): «,» или «.»")
                               .toStdString());
}

std::string LayoutNote(const ChosenDrawing& chosen) {
  std::string note = std::string("раскладка ") + DrawingLayoutName(chosen.layout);
  if (chosen.chosenByAuto) note += " (выбрана автоматически: классическая не проходит проверку листа)";
  if (chosen.layout == DrawingLayout::Fitted) note += ": " + DescribeScales(chosen.scales);
  return note;
}

}  // namespace virdal::cli
