#pragma once
// virdal-cli's subcommands: each lives in a Cmd*.cpp of its own and registers
// itself here with a static CommandRegistration.

#include <QString>
#include <QStringList>

#include <functional>

namespace virdal::cli {

struct Context {
  QString db = QStringLiteral("sverla.db");  // --db
  QStringList args;                          // the arguments after the command name
};

// Returns the exit status; throws std::exception for a failure (printed on
// stderr as one line, exit status 1).
using CommandFn = std::function<int(Context&)>;

struct CommandRegistration {
  CommandRegistration(const char* name, const char* usage, CommandFn fn);
};

// The value of option `name` (for example "--id") in ctx.args; `fallback`
// when it is absent. Throws when the option is given without a value.
QString Option(const Context& ctx, const QString& name, const QString& fallback = {});
bool Flag(const Context& ctx, const QString& name);
int IntOption(const Context& ctx, const QString& name);

// Writes UTF-8 to stdout / stderr.
void Out(const QString& text);
void Err(const QString& text);

}  // namespace virdal::cli
