// list: the drill list, one line an entry: id, a tab, the entry's text.

#include "Catalogue.h"
#include "Command.h"

namespace virdal::cli {
namespace {

int List(Context& ctx) {
  const std::unique_ptr<Catalogue> catalogue = OpenCatalogue(ctx);
  QString out;
  for (const DrillListEntry& e : catalogue->drillList()) out += e.idText + '\t' + e.text + '\n';
  Out(out);
  return 0;
}

const CommandRegistration registration("list", "list                               список сверл",
                                       {}, List);

}  // namespace
}  // namespace virdal::cli
