// script: the drawing script of one stored drill, exactly as the CAD program
// gets it (stdout), or as a script file for its SCRIPT command (--scr FILE).

#include "store/Catalogue.h"
#include "cli/Command.h"
#include "cli/Console.h"
#include "app/DrawDrill.h"
#include "cli/LayoutOption.h"
#include "acad/ScriptFileLink.h"
#include "common/WriteFile.h"

#include <cstdio>
#include <stdexcept>

namespace virdal::cli {
namespace {

ScriptFileEncoding EncodingOption(const Context& ctx) {
  const QString e = Option(ctx, "--encoding", "utf8").toLower();
  if (e == "utf8" || e == "utf-8") return ScriptFileEncoding::Utf8;
  if (e == "utf16" || e == "utf-16") return ScriptFileEncoding::Utf16;
  if (e == "cp1251" || e == "windows-1251") return ScriptFileEncoding::Cp1251;
  throw std::runtime_error(
      ("неизвестная кодировка «" + e + "» (--encoding): utf8, utf16 или cp1251").toStdString());
}

int Script(Context& ctx) {
  const int id = IntOption(ctx, "--id");
  const QString scr = Option(ctx, "--scr");
  const ScriptFileEncoding encoding = EncodingOption(ctx);
  const char separator = SeparatorOption(ctx);
  const DrawingLayout layout = LayoutOption(ctx);
  const std::unique_ptr<Catalogue> catalogue = OpenCatalogue(ctx, true);
  // Refuses part texts that would break the command line before anything is written.
  const std::string script = PrepareDrawing(*catalogue, id, layout, separator).script;
  if (!scr.isEmpty()) {
    WriteFileReplacing(scr.toStdString(), ScriptFileBytes(script, encoding));
    return 0;
  }
  if (!Write(Stream::Out, script) || !Flush(Stream::Out)) throw std::runtime_error("не удалось вывести сценарий");
  return 0;
}

const CommandRegistration registration(
    "script",
    "script --id N [--scr ФАЙЛ [--encoding utf8|utf16|cp1251]] [--separator ,|.]\n"
    "       [--layout classic|fitted|auto]\n"
    "                                     сценарий чертежа сверла N: как есть в stdout "
    "или файлом .scr",
    {"--id=", "--scr=", "--encoding=", "--separator=", "--layout="}, Script);

}  // namespace
}  // namespace virdal::cli
