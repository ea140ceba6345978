#pragma once
// The engine's command line: runs a command script on a drawing the way the
// CAD program's command line runs it. Answers end at a carriage return; at the
// command prompt and at most prompts a blank ends them too; at a text prompt
// only the carriage return does. An answer beginning with "(" is an AutoLISP
// expression that runs until its parentheses balance.
//
// A wrong answer gets a message and the same prompt again; an unknown command,
// layer, style, block or function gets a message and the script goes on. No
// input makes it fail: every prompt consumes input, and the end of the input
// cancels the running command.

#include "Model.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace virdal::cad {

struct Message {
  std::size_t position = 0;  // byte offset in the script where the answer began
  std::string text;          // Russian, UTF-8
};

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
  static constexpr std::size_t kMaxMessages = 1000;

 private:
  struct Impl;
  Impl* impl_;
};

// Runs `script` on `drawing` and returns the messages.
std::vector<Message> RunScript(Drawing& drawing, std::string_view script);

}  // namespace virdal::cad
