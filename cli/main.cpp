// virdal-cli: the program's jobs without windows.

#include "cli/Command.h"
#include "app/OpenCatalogue.h"
#include "cad/render/Pictures.h"
#include "store/QtMessages.h"
#include "model/DrillSolid.h"
#include "Version.h"

#include <QCoreApplication>

#include <cctype>
#include <cstdio>
#include <exception>
#include <map>
#include <new>
#include <memory>
#include <stdexcept>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace virdal::cli {

namespace {
struct Entry {
  const char* usage;
  QStringList valued;  // options followed by a value
  QStringList flags;   // options on their own
  bool positional = false;
  CommandFn fn;
};
std::map<std::string, Entry>& Registry() {
  static std::map<std::string, Entry> r;
  return r;
}
void Usage() {
  std::string u =
      "Использование: virdal-cli [--db ПУТЬ|postgresql://…] КОМАНДА …\n"
      "               virdal-cli --version\nКоманды:\n";
  for (const auto& [name, e] : Registry()) u += "  " + std::string(e.usage) + "\n";
  std::fputs(u.c_str(), stdout);
}

// A wrong command line: told with the usage, exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Sorts the arguments after the command into `ctx`, refusing what the
// command does not take.
void ParseArguments(const QString& command, const Entry& entry, const QStringList& args,
                    Context& ctx) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    const bool option = a.startsWith('-') && a.size() > 1 && !a.at(1).isDigit();
    if (!option) {
      if (!entry.positional)
        throw UsageError(("лишний аргумент «" + a + "» команды " + command).toStdString());
      ctx.positional << a;
      continue;
    }
    const bool db = a == "--db";
    if (db || entry.valued.contains(a)) {
      if (i + 1 >= args.size())
        throw UsageError(("после " + a + " нужно значение").toStdString());
      if (db ? ctx.dbGiven : ctx.options.contains(a))
        throw UsageError(("параметр " + a + " задан дважды").toStdString());
      // An empty value would quietly mean the default (or stdout for --scr).
      if (!db && args[i + 1].isEmpty())
        throw UsageError(("после " + a + " нужно непустое значение").toStdString());
      (db ? ctx.db : ctx.options[a]) = args[++i];
      if (db) ctx.dbGiven = true;
    } else if (entry.flags.contains(a)) {
      ctx.flags << a;
    } else {
      throw UsageError(("неизвестный параметр «" + a + "» команды " + command).toStdString());
    }
  }
}
}  // namespace

CommandRegistration::CommandRegistration(const char* name, const char* usage,
                                         std::initializer_list<const char*> options, CommandFn fn) {
  Entry e{usage, {}, {}, false, std::move(fn)};
  for (const char* o : options) {
    const QString option = QString::fromUtf8(o);
    if (option == "FILE")
      e.positional = true;
    else if (option.endsWith('='))
      e.valued << option.chopped(1);
    else
      e.flags << option;
  }
  Registry()[name] = std::move(e);
}

QString Option(const Context& ctx, const QString& name, const QString& fallback) {
  return ctx.options.value(name, fallback);
}

bool Flag(const Context& ctx, const QString& name) { return ctx.flags.contains(name); }

int IntOption(const Context& ctx, const QString& name) {
  const QString v = Option(ctx, name);
  if (v.isEmpty()) throw std::runtime_error(("не задан " + name).toStdString());
  bool ok = false;
  const int n = v.toInt(&ok);
  if (!ok) throw std::runtime_error(("«" + v + "» не целое число (" + name + ")").toStdString());
  return n;
}

std::unique_ptr<Catalogue> OpenCatalogue(const Context& ctx, bool reader) {
  CatalogueOptions options;
  options.reader = reader;
  options.notify = [](const CatalogueNotice& notice) { Err(notice.text + "\n"); };
  // No one to ask for a password here: PGPASSWORD or the password file.
  return virdal::OpenCatalogue(ctx.db, options, PasswordPrompt{});
}

void Out(const QString& text) {
  const QByteArray b = text.toUtf8();
  std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
}
void Err(const QString& text) {
  const QByteArray b = text.toUtf8();
  std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
}

}  // namespace virdal::cli

namespace {

// draw with -o FILE.pdf, .svg or .png renders the drawing; so does draw
// with --format other than dxf.
bool RendersToFile(int argc, char** argv) {
  const auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  bool draw = false;
  std::string out, format;
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string a = argv[i];
    if (a == "draw") draw = true;
    if (draw && a == "-o") out = lower(argv[i + 1]);
    if (draw && a == "--format") format = lower(argv[i + 1]);
  }
  if (!draw) return false;
  if (!format.empty()) return format != "dxf";
  return !out.empty() && !(out.size() >= 4 && out.compare(out.size() - 4, 4, ".dxf") == 0);
}

// The command line of `app`: the command's exit status.
int RunCommand(QCoreApplication& app) {
  using namespace virdal::cli;
  QStringList args = app.arguments().mid(1);
  Context ctx;
  // --db may stand before the command as well as among its options.
  while (args.size() >= 2 && args[0] == "--db") {
    if (ctx.dbGiven) {
      Err(QStringLiteral("virdal-cli: параметр --db задан дважды\n"
                         "Использование: virdal-cli [--db ПУТЬ|postgresql://…] КОМАНДА …\n"));
      return 2;
    }
    ctx.db = args[1];
    ctx.dbGiven = true;
    args = args.mid(2);
  }
  if (args.size() == 1 && args[0] == "--version") {
    Out(QStringLiteral("virdal-cli " VIRDAL_VERSION "\n") +
        (virdal::model::ModelsAvailable() ? QStringLiteral("3D-модели: есть\n")
                                  : QStringLiteral("3D-модели: нет (их делает программа для Linux)\n")));
    return 0;
  }
  if (args.isEmpty() || args[0] == "help" || args[0] == "--help") {
    Usage();
    return args.isEmpty() ? 2 : 0;
  }
  const auto it = Registry().find(args[0].toStdString());
  if (it == Registry().end()) {
    Err("Неизвестная команда «" + args[0] + "»\n");
    Usage();
    return 2;
  }
  try {
    ParseArguments(args[0], it->second, args.mid(1), ctx);
    return it->second.fn(ctx);
  } catch (const std::bad_alloc&) {
    // Whatever ran out of memory, the user gets words, not the library's name.
    std::fprintf(stderr, "virdal-cli: Не хватает памяти для команды %s\n", qPrintable(args[0]));
    return 1;
  } catch (const std::exception& e) {
    std::string m = e.what();
    for (char& c : m)
      if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "virdal-cli: %s\n", m.c_str());
    if (dynamic_cast<const UsageError*>(&e)) {
      std::fprintf(stderr, "Использование: virdal-cli %s\n", it->second.usage);
      return 2;
    }
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  virdal::KeepQtMessagesForDebugging();
  const bool pictures = RendersToFile(argc, argv);
  std::unique_ptr<QCoreApplication> application;
  if (pictures) {
    // Rendering needs a GUI application (fonts, painting): the picture
    // module is loaded for it. The other commands never load Qt Gui.
    try {
      application = virdal::render::PictureApplication(argc, argv);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "virdal-cli: %s\n", e.what());
      return 1;
    }
  } else {
    application = std::make_unique<QCoreApplication>(argc, argv);
  }
  const int status = RunCommand(*application);
  if (pictures) {
    // Qt Gui's font database, destroyed with the application, first loads
    // the system's whole font configuration only to free it: longer than the
    // picture took to draw. Every file is written and closed by now, so the
    // program ends without destroying the application.
    std::fflush(stdout);
    std::fflush(stderr);
    (void)application.release();
#if defined(_WIN32)
    // On Windows the end of a process that drew on many Qt threads at times
    // never came (after the last file and the summary): the unloading of Qt's
    // libraries with the application still alive waited for ever. Nothing
    // is left to save, so the process ends here, with its status.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
#endif
  }
  return status;
}
