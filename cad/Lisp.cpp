#include "cad/Lisp.h"

#include "cad/Ascii.h"
#include "cad/Limits.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace virdal::cad {

std::optional<double> ParseNumber(std::string_view s) {
  if (s.empty() || s.size() > 64) return std::nullopt;
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exp;
    if (exp == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  const std::string copy(s);
  const double v = std::strtod(copy.c_str(), nullptr);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

LispValue LispValue::Num(double v) {
  LispValue x;
  x.type = Number;
  x.number = v;
  return x;
}

LispValue LispValue::Ent(std::uint64_t h) {
  LispValue x;
  x.type = Ename;
  x.handle = h;
  return x;
}

namespace {

LispValue Atom(LispValue::Type type, std::string text) {
  LispValue x;
  x.type = type;
  x.text = std::move(text);
  x.bytes += x.text.size();
  return x;
}

LispValue MakeList(std::vector<LispValue> items) {
  LispValue l;
  l.type = LispValue::List;
  for (const LispValue& v : items) {
    l.bytes += v.bytes;
    l.depth = std::max(l.depth, v.depth);
  }
  ++l.depth;
  l.items = std::move(items);
  return l;
}

// The reader: one expression's text to its form.
struct Reader {
  std::string_view s;
  size_t i = 0;
  bool failed = false;
  bool tooLarge = false;  // the form would hold more than an expression may make
  int depth = 0;
  std::size_t bytes = 0;

  LispValue made(LispValue v) {
    bytes += sizeof(LispValue) + v.text.size();
    if (bytes > limits::kMaxLispBytesPerExpression) tooLarge = failed = true;
    return v;
  }

  void skipBlank() {
    while (i < s.size()) {
      const char c = s[i];
      if (c == ' ' || c == '\t' || IsLineEnd(c)) ++i;
      else if (c == ';') {
        while (i < s.size() && !IsLineEnd(s[i])) ++i;
      } else
        break;
    }
  }
  // A list or a quoted form one level deeper; false beyond the limit.
  bool enter() {
    if (++depth > limits::kMaxLispDepth) failed = true;
    return !failed;
  }
  LispValue form() {
    skipBlank();
    if (i >= s.size()) {
      failed = true;
      return {};
    }
    const char c = s[i];
    if (c == '(') {
      if (!enter()) return {};
      ++i;
      std::vector<LispValue> items;
      for (;;) {
        skipBlank();
        if (i >= s.size()) {
          failed = true;
          return {};
        }
        if (s[i] == ')') {
          ++i;
          break;
        }
        items.push_back(form());
        if (failed) return {};
      }
      --depth;
      return made(MakeList(std::move(items)));
    }
    if (c == ')') {
      failed = true;
      return {};
    }
    if (c == '\'') {
      if (!enter()) return {};
      ++i;
      std::vector<LispValue> q;
      q.push_back(Atom(LispValue::Symbol, "quote"));
      q.push_back(form());
      --depth;
      return made(MakeList(std::move(q)));
    }
    if (c == '"') {
      ++i;
      std::string text;
      while (i < s.size() && s[i] != '"') {
        if (s[i] == '\\' && i + 1 < s.size()) {
          const char e = s[++i];
          text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
          ++i;
        } else
          text += s[i++];
      }
      if (i >= s.size()) failed = true;
      else ++i;
      return made(Atom(LispValue::String, std::move(text)));
    }
    std::string atom;
    while (i < s.size() && s[i] != '(' && s[i] != ')' && s[i] != ' ' && s[i] != '\t' && !IsLineEnd(s[i]) &&
           s[i] != '"' && s[i] != '\'' && s[i] != ';')
      atom += s[i++];
    if (auto n = ParseNumber(atom)) return made(LispValue::Num(*n));
    return made(Atom(LispValue::Symbol, AsciiLower(std::move(atom))));
  }
};

}  // namespace

namespace {
std::string TooMuchData() {
  return "выражение AutoLISP строит больше " + std::to_string(limits::kMaxLispBytesPerExpression >> 20) +
         " МБ данных.";
}
}  // namespace

// One expression's run: where it was typed, whether it failed, and what it
// has made or copied so far.
struct Lisp::Run {
  std::size_t at = 0;
  bool error = false;
  std::string refused;
  std::size_t spent = 0;

  void refuse(std::string why) {
    if (!error) refused = std::move(why);
    error = true;
  }
  // Counts `bytes` made or copied; false (the expression refused) beyond the limit.
  bool charge(std::size_t bytes) {
    spent += bytes;
    if (spent > limits::kMaxLispBytesPerExpression) refuse(TooMuchData());
    return !error;
  }
};

Lisp::Lisp(const Drawing& drawing, Messages& messages) : drawing_(drawing), messages_(messages) {}

Lisp::Result Lisp::evaluate(const std::string& source, std::size_t at) {
  Reader r{source};
  const LispValue form = r.form();
  if (r.tooLarge) return {{}, TooMuchData()};
  if (r.failed) {
    messages_.add(at, "Выражение AutoLISP «" + Shortened(source) + "» не разобрано.");
    return {};
  }
  Run run;
  run.at = at;
  LispValue v = eval(form, run);
  if (run.error) return {{}, run.refused};
  return {std::move(v), {}};
}

Lisp::Result Lisp::variable(const std::string& name, std::size_t at) {
  Run run;
  run.at = at;
  LispValue v = eval(Atom(LispValue::Symbol, name), run);
  return {std::move(v), run.refused};
}

LispValue Lisp::eval(const LispValue& f, Run& run) {
  if (run.error) return {};
  switch (f.type) {
    case LispValue::Symbol: {
      if (f.text == "nil") return {};
      if (f.text == "t") {
        LispValue t;
        t.type = LispValue::True;
        return t;
      }
      auto it = variables_.find(f.text);
      if (it == variables_.end() || !run.charge(it->second.bytes)) return {};
      return it->second;
    }
    case LispValue::List:
      break;
    default:
      if (!run.charge(f.bytes)) return {};
      return f;
  }
  if (f.items.empty()) return {};
  auto fail = [&](std::string text) {
    messages_.add(run.at, std::move(text));
    run.error = true;
    return LispValue{};
  };
  const LispValue& head = f.items[0];
  if (head.type != LispValue::Symbol) return fail("AutoLISP: ошибка — неверный вызов функции.");
  const std::string& fn = head.text;
  auto args = [&]() {
    std::vector<LispValue> out;
    for (size_t k = 1; k < f.items.size() && !run.error; ++k) out.push_back(eval(f.items[k], run));
    return out;
  };
  if (fn == "quote") {
    if (f.items.size() < 2 || !run.charge(f.items[1].bytes)) return {};
    return f.items[1];
  }
  if (fn == "setq") {
    LispValue last;
    for (size_t k = 1; k + 1 < f.items.size() && !run.error; k += 2) {
      const LispValue& name = f.items[k];
      if (name.type != LispValue::Symbol || name.text == "nil" || name.text == "t")
        return fail("AutoLISP: ошибка — в setq нужно имя переменной.");
      last = eval(f.items[k + 1], run);
      if (run.error || !run.charge(last.bytes)) break;
      auto it = variables_.find(name.text);
      const std::size_t held = variableBytes_ - (it == variables_.end() ? 0 : it->second.bytes) + last.bytes;
      if (held > limits::kMaxLispVariableBytes) {
        run.refuse("переменные AutoLISP заняли бы больше " + std::to_string(limits::kMaxLispVariableBytes >> 20) +
                   " МБ.");
        break;
      }
      variableBytes_ = held;
      variables_[name.text] = last;
    }
    if (f.items.size() % 2 == 0 && !run.error) return fail("AutoLISP: ошибка — в setq не хватает значения.");
    return last;
  }
  if (fn == "entlast") {
    if (drawing_.entities.empty()) return {};
    return LispValue::Ent(drawing_.entities.back().handle);
  }
  if (fn == "list") {
    LispValue l = MakeList(args());
    if (run.error || !run.charge(sizeof(LispValue))) return {};
    if (l.depth > limits::kMaxLispDepth) {
      run.refuse("в значении AutoLISP больше " + std::to_string(limits::kMaxLispDepth) + " вложенных списков.");
      return {};
    }
    return l;
  }
  if (fn == "progn") {
    std::vector<LispValue> a = args();
    return a.empty() ? LispValue{} : std::move(a.back());
  }
  if (fn == "car" || fn == "cdr" || fn == "cadr") {
    std::vector<LispValue> a = args();
    if (run.error) return {};
    if (a.size() != 1 || (a[0].type != LispValue::List && a[0].type != LispValue::Nil))
      return fail("AutoLISP: ошибка — неверный тип аргумента в " + fn + ".");
    std::vector<LispValue>& items = a[0].items;
    if (fn == "car") return items.empty() ? LispValue{} : std::move(items[0]);
    if (fn == "cadr") return items.size() < 2 ? LispValue{} : std::move(items[1]);
    if (!items.empty()) items.erase(items.begin());
    if (!run.charge(sizeof(LispValue))) return {};
    return MakeList(std::move(items));
  }
  if (fn == "+" || fn == "-" || fn == "*" || fn == "/") {
    std::vector<LispValue> a = args();
    if (run.error) return {};
    for (const LispValue& v : a)
      if (v.type != LispValue::Number) return fail("AutoLISP: ошибка — неверный тип аргумента в " + fn + ".");
    if (a.empty()) return LispValue::Num(fn == "*" ? 1 : 0);
    double r = a[0].number;
    if (a.size() == 1 && fn == "-") r = -r;
    for (size_t k = 1; k < a.size(); ++k) {
      const double x = a[k].number;
      if (fn == "+") r += x;
      else if (fn == "-") r -= x;
      else if (fn == "*") r *= x;
      else {
        if (x == 0) return fail("AutoLISP: ошибка — деление на ноль.");
        r /= x;
      }
    }
    if (!std::isfinite(r)) return fail("AutoLISP: ошибка — переполнение.");
    return LispValue::Num(r);
  }
  return fail("Неизвестная функция AutoLISP «" + Shortened(fn) + "».");
}

}  // namespace virdal::cad
