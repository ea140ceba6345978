// list: the drill list, one line an entry: id, a tab, the entry's text, its
// control characters escaped (\r, \x1B, ...) so that an entry stays one line
// and sends no terminal codes.

#include "Catalogue.h"
#include "Command.h"
#include "Utf8.h"

namespace virdal::cli {
namespace {

int List(Context& ctx) {
  const std::unique_ptr<Catalogue> catalogue = OpenCatalogue(ctx);
  QString out;
  for (const DrillListEntry& e : catalogue->drillList())
    out += e.idText + '\t' + QString::fromStdString(VisibleText(e.text.toStdString())) + '\n';
  Out(out);
  return 0;
}

const CommandRegistration registration("list", "list                               список сверл",
                                       {}, List);

}  // namespace
}  // namespace virdal::cli
