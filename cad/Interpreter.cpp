#include "cad/Interpreter.h"

#include "cad/Command.h"
#include "cad/CommandLine.h"
#include "cad/Lisp.h"

namespace virdal::cad {

struct Interpreter::Impl {
  explicit Impl(Drawing& d) : lisp(d, messages), line(lisp, messages), session{d, line, messages} {}
  Messages messages;
  Lisp lisp;
  CommandLine line;
  Session session;
};

Interpreter::Interpreter(Drawing& drawing) : impl_(std::make_unique<Impl>(drawing)) {}
Interpreter::~Interpreter() = default;

void Interpreter::run(std::string_view script) {
  Impl& i = *impl_;
  i.line.start(script);
  // The command prompt: each command name starts its command, which then
  // takes answers until it ends or the input does.
  while (auto typed = i.line.command()) {
    std::string shown;
    std::unique_ptr<Command> command = MakeCommand(typed->text, i.session, shown);
    if (!command) {
      i.messages.add(typed->position, "Неизвестная команда «" + Shortened(typed->text) + "».");
      continue;
    }
    i.messages.setCommand("Команда " + shown);
    while (auto reply = i.line.ask(command->prompt()))
      if (command->take(*reply) == Step::Done) break;
    i.messages.setCommand({});
  }
}

const std::vector<Message>& Interpreter::messages() const { return impl_->messages.all(); }

std::string Interpreter::messageText() const {
  std::string out;
  for (const Message& m : impl_->messages.all()) out += m.text + "\n";
  return out;
}

std::vector<Message> RunScript(Drawing& drawing, std::string_view script) {
  Interpreter i(drawing);
  i.run(script);
  return i.messages();
}

}  // namespace virdal::cad
