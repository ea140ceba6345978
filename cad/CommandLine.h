#pragma once
// The command line: the script's answers read one at a time and matched to
// what the running command's prompt accepts.
//
// An answer ends at a carriage return (a script file's CR LF counts once); at
// the command prompt and at most prompts a blank ends it too; at a text
// prompt only the carriage return does. An answer beginning with "(" is an
// AutoLISP expression that runs until its parentheses balance; "!name" answers
// with a variable's value. An answer the prompt does not accept gets the
// message «ответ «…» не принят: требуется …» and the same prompt again.

#include "cad/Lisp.h"
#include "cad/Messages.h"
#include "cad/Model.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace virdal::cad {

// What a prompt accepts.
struct Prompt {
  bool point = false;
  bool number = false;  // a real typed as a number
  bool empty = false;   // a lone ⏎ (the default)
  bool pick = false;    // an object: (list ename (x y)), an ename, or a point on it
  bool name = false;    // any non-empty text (names)
  bool text = false;    // a text prompt: everything up to ⏎
  std::vector<const char*> keywords;  // "Set": capitals are the abbreviation
  // A point given here becomes the last point, which "@" answers start from
  // (the point prompts proper; not a distance or an angle shown by a point).
  bool lastPoint = false;

  // A point prompt proper, optionally taking ⏎ and keywords.
  static Prompt ForPoint(bool allowEmpty = false, std::vector<const char*> keywords = {});
  // A number, a point (a distance or an angle shown from a base point), or ⏎.
  static Prompt ForNumberOrPoint();
  static Prompt ForName();
  static Prompt ForText();
};

// The answer a prompt took.
struct Reply {
  enum Kind { Empty, Point, Number, Keyword, Pick, Name } kind = Empty;
  cad::Point point;
  double number = 0;
  std::string keyword;  // the keyword's full word, e.g. "Set"
  std::uint64_t handle = 0;
  bool pickHasPoint = false;
  std::string text;     // a name's or a text's
  std::string typed;    // the answer as typed, for messages
  std::size_t position = 0;
};

class CommandLine {
 public:
  CommandLine(Lisp& lisp, Messages& messages);

  // Starts reading `script` (UTF-8) from its beginning.
  void start(std::string_view script);

  struct Typed {
    std::string text;
    std::size_t position = 0;
  };
  // The next command name typed at the command prompt; AutoLISP expressions
  // there run and empty answers do nothing. nullopt at the end of the input.
  std::optional<Typed> command();

  // Reads answers until one fits `prompt`; nullopt when the input ends first
  // (which cancels the running command).
  std::optional<Reply> ask(const Prompt& prompt);

  // Tells that `reply` is refused: «ответ «…» не принят: <why>».
  void refuse(const Reply& reply, const std::string& why);

  // The last point given ("@" answers are relative to it).
  std::optional<cad::Point> lastPoint;

 private:
  struct Answer;
  Answer read(bool textPrompt);
  bool skipExpression();
  void skipTerminator();
  std::optional<cad::Point> parsePoint(const std::string& typed) const;

  Lisp& lisp_;
  Messages& messages_;
  std::string_view in_;
  std::size_t pos_ = 0;
};

}  // namespace virdal::cad
