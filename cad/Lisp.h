#pragma once
// The AutoLISP of the command line: the expressions a drawing script types at
// a prompt — (setq a01 (entlast)), (list a01 (list 600 450)) — with numbers,
// strings, entity names, lists, variables and the arithmetic on them.
//
// What one expression may build, and all variables may hold, is bounded
// (Limits.h); an expression that goes beyond is refused as a whole.

#include "cad/Messages.h"
#include "cad/Model.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace virdal::cad {

// A number as typed at a prompt or as an atom of an expression: an optional
// sign, digits with an optional decimal point, an optional exponent; nothing
// else (no "inf", no hexadecimal), and finite.
std::optional<double> ParseNumber(std::string_view typed);

struct LispValue {
  enum Type { Nil, True, Number, String, Symbol, Ename, List } type = Nil;
  double number = 0;
  std::string text;          // a string's contents or a symbol's name (lower case)
  std::uint64_t handle = 0;  // an entity name: the entity's handle
  std::vector<LispValue> items;
  std::size_t bytes = sizeof(LispValue);  // what the value holds, itself included
  int depth = 0;                          // lists inside it: 1 for (1 2), 2 for (1 (2))

  static LispValue Num(double v);
  static LispValue Ent(std::uint64_t handle);
};

class Lisp {
 public:
  // Errors of an expression are told through `messages`; `drawing` answers
  // (entlast).
  Lisp(const Drawing& drawing, Messages& messages);

  struct Result {
    LispValue value;      // nil after an error
    std::string refused;  // why a limit refused the expression; empty when none did
  };
  // Reads and runs one balanced expression typed at byte `at` of the script.
  Result evaluate(const std::string& source, std::size_t at);
  // The value of a variable, for "!name" typed at a prompt; nil when unset.
  Result variable(const std::string& name, std::size_t at);

 private:
  struct Run;
  LispValue eval(const LispValue& form, Run& run);

  const Drawing& drawing_;
  Messages& messages_;
  std::map<std::string, LispValue> variables_;
  std::size_t variableBytes_ = 0;
};

}  // namespace virdal::cad
