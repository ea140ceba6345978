#pragma once
// virdal-cli's subcommands: each lives in a Cmd*.cpp of its own and registers
// itself here with a static CommandRegistration, naming the options it takes.

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>

#include "Catalogue.h"

namespace virdal::cli {

struct Context {
  QString db = QStringLiteral("sverla.db");  // --db, before or after the command
  bool dbGiven = false;                      // --db is taken once
  QMap<QString, QString> options;            // the command's options and their values
  QStringList flags;                         // the command's options without a value
  QStringList positional;                    // arguments that are not options
};

// Returns the exit status; throws std::exception for a failure (printed on
// stderr as one line, exit status 1).
using CommandFn = std::function<int(Context&)>;

// One option of a command: "--id=" takes a value, "--messages" does not.
// A command whose list holds "FILE" takes arguments that are not options.
struct CommandRegistration {
  CommandRegistration(const char* name, const char* usage, std::initializer_list<const char*> options,
                      CommandFn fn);
};

// The value of option `name` (for example "--id"); `fallback` when absent.
QString Option(const Context& ctx, const QString& name, const QString& fallback = {});
bool Flag(const Context& ctx, const QString& name);
// A required whole-number option.
int IntOption(const Context& ctx, const QString& name);

// The catalogue of --db. What opening it did to it (a new catalogue, a
// repaired view) is told on stderr.
std::unique_ptr<Catalogue> OpenCatalogue(const Context& ctx);

// Writes UTF-8 to stdout / stderr.
void Out(const QString& text);
void Err(const QString& text);

}  // namespace virdal::cli
