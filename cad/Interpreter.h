#pragma once
// The engine's command line: runs a command script on a drawing the way the
// CAD program's command line runs it (CommandLine.h for how answers are read,
// Command.h for the commands, Lisp.h for the AutoLISP they may be given).
//
// A wrong answer gets a message and the same prompt again; an unknown command,
// layer, style, block or function gets a message and the script goes on; what
// would go beyond the engine's limits (Limits.h) is refused with a message.
// No input makes it fail: every prompt consumes input, and the end of the
// input cancels the running command.

#include "cad/Limits.h"
#include "cad/Messages.h"
#include "cad/Model.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace virdal::cad {

class Interpreter {
 public:
  explicit Interpreter(Drawing& drawing);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Runs the whole script (UTF-8) on the drawing.
  void run(std::string_view script);

  const std::vector<Message>& messages() const;
  // The messages, one a line.
  std::string messageText() const;

  // Most messages kept; after that one note says the rest were dropped.
  static constexpr std::size_t kMaxMessages = limits::kMaxMessages;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Runs `script` on `drawing` and returns the messages.
std::vector<Message> RunScript(Drawing& drawing, std::string_view script);

}  // namespace virdal::cad
