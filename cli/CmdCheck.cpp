// check: the sheet check of one stored drill's drawing, made by the built-in
// engine in the chosen layout. Prints the violations, one a line; exits with
// 1 when there is a gross one.

#include "app/DrawingLayout.h"
#include "store/Catalogue.h"
#include "cli/Command.h"
#include "app/DrawDrill.h"
#include "cli/LayoutOption.h"

namespace virdal::cli {
namespace {

int Check(Context& ctx) {
  const int id = IntOption(ctx, "--id");
  const DrawingLayout layout = LayoutOption(ctx);
  const char separator = SeparatorOption(ctx);
  const std::unique_ptr<Catalogue> catalogue = OpenCatalogue(ctx, true);
  const ChosenDrawing chosen = PrepareDrawing(*catalogue, id, layout, separator);
  const CheckedDrawing checked = CheckChosenDrawing(chosen);
  Out(QString::fromStdString(checked.report.text()));
  Err(QString::fromStdString(LayoutNote(chosen)) +
      QStringLiteral("; грубых нарушений: %1, строгих: %2\n")
          .arg(checked.report.gross())
          .arg(checked.report.strict()));
  return checked.report.gross() > 0 ? 1 : 0;
}

const CommandRegistration registration(
    "check",
    "check --id N [--layout classic|fitted|auto] [--separator ,|.]\n"
    "                                     проверка листа чертежа сверла N: нарушения по одному "
    "в строке; код 1 при грубом",
    {"--id=", "--layout=", "--separator="}, Check);

}  // namespace
}  // namespace virdal::cli
