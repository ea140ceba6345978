// list: the drill list, one line an entry: id, a tab, the entry's text, its
// control characters escaped (\r, \x1B, ...) so that an entry stays one line
// and sends no terminal codes. Written as the rows are read, so that a
// catalogue of any size is listed in the same small memory.

#include <cstdio>
#include <stdexcept>
#include <string>

#include "store/Catalogue.h"
#include "cli/Command.h"
#include "cli/Console.h"
#include "common/Utf8.h"

namespace virdal::cli {
namespace {

// Lines gathered into blocks of about this many bytes before they are written.
constexpr std::size_t kBlock = 1 << 16;

void Write(const std::string& block) {
  if (!virdal::cli::Write(Stream::Out, block))
    throw std::runtime_error("не удалось вывести список сверл");
}

int List(Context& ctx) {
  const std::unique_ptr<Catalogue> catalogue = OpenCatalogue(ctx, true);
  std::string block;
  block.reserve(kBlock + 1024);
  catalogue->readDrillList([&](const DrillListText& e) {
    block += e.idText;
    block += '\t';
    AppendVisibleText(block, e.text);
    block += '\n';
    if (block.size() >= kBlock) {
      Write(block);
      block.clear();
    }
  });
  Write(block);
  if (!Flush(Stream::Out)) throw std::runtime_error("не удалось вывести список сверл");
  return 0;
}

const CommandRegistration registration("list", "list                               список сверл",
                                       {}, List);

}  // namespace
}  // namespace virdal::cli
