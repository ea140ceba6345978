#include "cad/CommandLine.h"

#include "cad/Ascii.h"

#include <cctype>

namespace virdal::cad {

namespace {

constexpr char kCR = 13;
constexpr char kLF = 10;

bool MatchesKeyword(const std::string& answer, const char* keyword) {
  std::string a = answer;
  while (!a.empty() && a.front() == '_') a.erase(a.begin());
  if (a.empty()) return false;
  const std::string word = keyword;
  size_t abbrev = 0;
  while (abbrev < word.size() && std::isupper(static_cast<unsigned char>(word[abbrev]))) ++abbrev;
  if (abbrev == 0) abbrev = 1;
  const std::string la = AsciiLower(a), lw = AsciiLower(word);
  return la.size() >= abbrev && la.size() <= lw.size() && lw.compare(0, la.size(), la) == 0;
}

std::optional<Point> PointOfValue(const LispValue& v) {
  if (v.type != LispValue::List || v.items.size() < 2 || v.items.size() > 3) return std::nullopt;
  for (const LispValue& i : v.items)
    if (i.type != LispValue::Number) return std::nullopt;
  return Point{v.items[0].number, v.items[1].number};
}

// "точка или ключевое слово (Undo, Close)": what the prompt would take.
std::string Expected(const Prompt& p) {
  std::vector<std::string> parts;
  if (p.pick) parts.push_back("выбор объекта");
  if (p.point) parts.push_back("точка");
  if (p.number) parts.push_back("число");
  if (!p.keywords.empty()) {
    std::string k = "ключевое слово (";
    for (size_t i = 0; i < p.keywords.size(); ++i) {
      if (i) k += ", ";
      k += p.keywords[i];
    }
    parts.push_back(k + ")");
  }
  if (p.name) parts.push_back("имя");
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += i + 1 == parts.size() ? " или " : ", ";
    out += parts[i];
  }
  return out.empty() ? "другой ответ" : out;
}

std::string Refusal(const std::string& typed, const std::string& why) {
  return (typed.empty() ? std::string("пустой ответ") : "ответ «" + Shortened(typed) + "»") + " не принят: " + why;
}

}  // namespace

Prompt Prompt::ForPoint(bool allowEmpty, std::vector<const char*> keywords) {
  Prompt p;
  p.point = true;
  p.empty = allowEmpty;
  p.keywords = std::move(keywords);
  p.lastPoint = true;
  return p;
}

Prompt Prompt::ForNumberOrPoint() {
  Prompt p;
  p.number = true;
  p.point = true;
  p.empty = true;
  return p;
}

Prompt Prompt::ForName() {
  Prompt p;
  p.name = true;
  return p;
}

Prompt Prompt::ForText() {
  Prompt p;
  p.text = true;
  return p;
}

// One answer as read: its text, and for AutoLISP its value.
struct CommandLine::Answer {
  bool end = false;
  bool lisp = false;
  std::string text;  // as typed (the expression's source for AutoLISP)
  LispValue value;   // the AutoLISP result
  std::string refused;  // why a limit refused the expression
  size_t position = 0;
};

CommandLine::CommandLine(Lisp& lisp, Messages& messages) : lisp_(lisp), messages_(messages) {}

void CommandLine::start(std::string_view script) {
  in_ = script;
  pos_ = 0;
}

// Moves past the character that ended an answer; CR LF (a script file's line
// end) counts as one.
void CommandLine::skipTerminator() {
  if (pos_ >= in_.size()) return;
  const char c = in_[pos_++];
  if (c == kCR && pos_ < in_.size() && in_[pos_] == kLF) ++pos_;
}

// Moves past one balanced expression; false when the input ends first.
bool CommandLine::skipExpression() {
  int depth = 0;
  bool inString = false;
  while (pos_ < in_.size()) {
    const char c = in_[pos_++];
    if (inString) {
      if (c == '\\' && pos_ < in_.size()) ++pos_;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '(') ++depth;
    else if (c == ')' && --depth == 0) return true;
  }
  return false;
}

CommandLine::Answer CommandLine::read(bool textPrompt) {
  Answer a;
  a.position = pos_;
  if (pos_ >= in_.size()) {
    a.end = true;
    return a;
  }
  if (textPrompt) {
    while (pos_ < in_.size() && !IsLineEnd(in_[pos_])) a.text += in_[pos_++];
    skipTerminator();
    return a;
  }
  if (in_[pos_] == '(') {
    const size_t start = pos_;
    if (!skipExpression()) {
      messages_.add(start, "Выражение AutoLISP не закрыто: не хватает «)».");
      a.end = true;
      return a;
    }
    a.lisp = true;
    a.text = std::string(in_.substr(start, pos_ - start));
    // One blank or ⏎ after the expression submits it.
    if (pos_ < in_.size() && (in_[pos_] == ' ' || IsLineEnd(in_[pos_]))) skipTerminator();
    Lisp::Result r = lisp_.evaluate(a.text, start);
    a.value = std::move(r.value);
    a.refused = std::move(r.refused);
    return a;
  }
  while (pos_ < in_.size() && !IsLineEnd(in_[pos_]) && in_[pos_] != ' ') a.text += in_[pos_++];
  skipTerminator();
  // "!name" answers with the value of an AutoLISP variable.
  if (a.text.size() > 1 && a.text[0] == '!') {
    Lisp::Result r = lisp_.variable(AsciiLower(a.text.substr(1)), a.position);
    a.value = std::move(r.value);
    a.refused = std::move(r.refused);
    a.lisp = true;
  }
  return a;
}

std::optional<CommandLine::Typed> CommandLine::command() {
  for (;;) {
    Answer a = read(false);
    if (a.end) return std::nullopt;
    if (!a.refused.empty()) messages_.add(a.position, Refusal(a.text, a.refused));
    if (a.lisp || a.text.empty()) continue;  // evaluated already; an empty answer does nothing here
    return Typed{std::move(a.text), a.position};
  }
}

std::optional<Point> CommandLine::parsePoint(const std::string& s) const {
  std::string t = s;
  std::optional<Point> base;
  if (!t.empty() && t[0] == '@') {
    base = lastPoint.value_or(Point{0, 0});
    t.erase(t.begin());
    if (t.empty()) return base;
  }
  const size_t c1 = t.find(',');
  if (c1 == std::string::npos) return std::nullopt;
  const size_t c2 = t.find(',', c1 + 1);
  auto x = ParseNumber(std::string_view(t).substr(0, c1));
  auto y = ParseNumber(std::string_view(t).substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1));
  if (!x || !y) return std::nullopt;
  if (c2 != std::string::npos && !ParseNumber(std::string_view(t).substr(c2 + 1))) return std::nullopt;
  Point p{*x, *y};
  return base ? *base + p : p;
}

void CommandLine::refuse(const Reply& reply, const std::string& why) {
  messages_.add(reply.position, Refusal(reply.typed, why));
}

std::optional<Reply> CommandLine::ask(const Prompt& p) {
  for (;;) {
    Answer a = read(p.text);
    if (a.end) return std::nullopt;
    Reply r;
    r.position = a.position;
    r.typed = a.text;
    if (p.text) {
      r.kind = Reply::Name;
      r.text = a.text;
      return r;
    }
    if (!a.refused.empty()) {
      messages_.add(a.position, Refusal(a.text, a.refused));
      continue;
    }
    auto accept = [&](Reply::Kind kind) {
      r.kind = kind;
      if (kind == Reply::Point && p.lastPoint) lastPoint = r.point;
      return r;
    };
    if (a.lisp) {
      const LispValue& v = a.value;
      if (p.pick) {
        if (v.type == LispValue::Ename) {
          r.handle = v.handle;
          return accept(Reply::Pick);
        }
        if (v.type == LispValue::List && v.items.size() == 2 && v.items[0].type == LispValue::Ename) {
          if (auto pt = PointOfValue(v.items[1])) {
            r.handle = v.items[0].handle;
            r.point = *pt;
            r.pickHasPoint = true;
            return accept(Reply::Pick);
          }
        }
      }
      if (p.point) {
        if (auto pt = PointOfValue(v)) {
          r.point = *pt;
          return accept(Reply::Point);
        }
      }
      if (p.number && v.type == LispValue::Number) {
        r.number = v.number;
        return accept(Reply::Number);
      }
      if (v.type != LispValue::String) {
        messages_.add(a.position, Refusal(a.text, "требуется " + Expected(p) + "."));
        continue;
      }
      a.text = v.text;  // a string result is taken as typed input
      r.typed = a.text;
    }
    const std::string& t = a.text;
    if (t.empty()) {
      if (p.empty) return accept(Reply::Empty);
      messages_.add(a.position, Refusal(t, "требуется " + Expected(p) + "."));
      continue;
    }
    for (const char* k : p.keywords)
      if (MatchesKeyword(t, k)) {
        r.keyword = k;
        return accept(Reply::Keyword);
      }
    if (p.number) {
      if (auto n = ParseNumber(t)) {
        r.number = *n;
        return accept(Reply::Number);
      }
    }
    if (p.point || p.pick) {
      if (auto pt = parsePoint(t)) {
        r.point = *pt;
        return accept(Reply::Point);
      }
    }
    if (p.name) {
      r.text = t;
      return accept(Reply::Name);
    }
    messages_.add(a.position, Refusal(t, "требуется " + Expected(p) + "."));
  }
}

}  // namespace virdal::cad
