#pragma once
// The engine's commands. Each is a small state machine of prompts: it says
// what it asks for now (prompt()), and takes the answer the command line read
// for it (take()), changing the drawing and moving to its next prompt, or
// ending. The interpreter feeds it answers until it ends or the input does;
// the end of the input cancels it where it stands.

#include "CommandLine.h"
#include "Messages.h"
#include "Model.h"

#include <memory>
#include <string>
#include <string_view>

namespace virdal::cad {

// What the commands work on and share from one command to the next.
struct Session {
  Drawing& drawing;
  CommandLine& line;
  Messages& messages;
  double textSize = 2.5;  // the last text height, the default of the next one
  // The last hatch's pattern, scale and angle, the defaults of the next one.
  std::string hatchPattern = "ANSI31";
  double hatchScale = 1;
  double hatchAngle = 0;

  // Adds an entity on the current layer to model space. At the entity limit
  // it adds nothing, refuses `reply` and returns nullptr.
  Entity* add(Shape shape, const Reply& reply);
  // Whether `count` more entities fit under the limit; refuses `reply` when not.
  bool roomFor(std::size_t count, const Reply& reply);
  void message(const Reply& reply, std::string text) { messages.add(reply.position, std::move(text)); }
};

// The answer to a rotation prompt (Prompt::ForNumberOrPoint): the angle typed,
// the direction from `base` to a point, or 0 for ⏎; in [0, 360).
double RotationOf(const Reply& reply, Point base);

enum class Step { Next, Done };

class Command {
 public:
  virtual ~Command() = default;
  // What the command asks for now.
  virtual Prompt prompt() const = 0;
  // Takes the answer to prompt(): Next, the command goes on (with the same
  // prompt again after a message, or with its next one); Done, it has ended.
  virtual Step take(const Reply& reply) = 0;
};

// The command named `name` (prefixes "_" and "." dropped, letter case
// ignored, the usual aliases taken), or nullptr for an unknown one; `shown` is
// set to the name its messages begin with ("LINE").
std::unique_ptr<Command> MakeCommand(std::string_view name, Session& session, std::string& shown);

// The commands, by family (one source each).
// Drawing: DrawCommands.cpp.
std::unique_ptr<Command> MakeLine(Session&);
std::unique_ptr<Command> MakeArc(Session&);
std::unique_ptr<Command> MakeCircle(Session&);
std::unique_ptr<Command> MakeSpline(Session&);
std::unique_ptr<Command> MakePline(Session&);
// Hatching: HatchCommand.cpp.
std::unique_ptr<Command> MakeHatch(Session&);
// Single-line text: TextCommand.cpp.
std::unique_ptr<Command> MakeText(Session&);
// Block insertion: InsertCommand.cpp.
std::unique_ptr<Command> MakeInsert(Session&);
// Editing: EditCommands.cpp.
std::unique_ptr<Command> MakeMirror(Session&);
std::unique_ptr<Command> MakeErase(Session&);
// Dimensions: DimensionCommands.cpp.
std::unique_ptr<Command> MakeDimLinear(Session&);
std::unique_ptr<Command> MakeDimAligned(Session&);
std::unique_ptr<Command> MakeDimRadius(Session&);
std::unique_ptr<Command> MakeDimAngular(Session&);
// Settings: SettingsCommands.cpp.
std::unique_ptr<Command> MakeLayer(Session&);
std::unique_ptr<Command> MakeDimStyle(Session&);

}  // namespace virdal::cad
