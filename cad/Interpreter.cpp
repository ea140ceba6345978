#include "Interpreter.h"

#include "Extents.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

namespace virdal::cad {

namespace {

constexpr char kCR = 13;
constexpr char kLF = 10;
constexpr int kMaxLispDepth = 64;
constexpr double kPi = 3.14159265358979323846;

std::string Lower(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 128) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// A number as typed: optional sign, digits with an optional decimal point,
// optional exponent. Nothing else (no "inf", no hexadecimal).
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

// --- AutoLISP values --------------------------------------------------------

struct Value {
  enum Type { Nil, True, Number, String, Symbol, Ename, List } type = Nil;
  double number = 0;
  std::string text;  // string contents or symbol name (lower case)
  std::uint64_t handle = 0;
  std::vector<Value> items;

  static Value Num(double v) {
    Value x;
    x.type = Number;
    x.number = v;
    return x;
  }
  static Value Ent(std::uint64_t h) {
    Value x;
    x.type = Ename;
    x.handle = h;
    return x;
  }
  bool nil() const { return type == Nil || (type == List && items.empty()); }
};

// --- answers -----------------------------------------------------------------

enum class PromptKind { Command, Normal, Text };

struct Answer {
  bool end = false;
  bool lisp = false;
  std::string text;  // as typed (the expression's source for AutoLISP)
  Value value;       // the AutoLISP result
  size_t position = 0;
};

// What a prompt accepts, and what it got.
struct Prompt {
  bool point = false;
  bool number = false;   // a real typed as a number
  bool empty = false;    // a lone ⏎ (the default)
  bool pick = false;     // an object: (list ename (x y)), an ename, or a point on it
  bool name = false;     // any non-empty text (names)
  bool text = false;     // a text prompt: everything up to ⏎
  std::vector<const char*> keywords;  // "Set": capitals are the abbreviation
};

struct Reply {
  enum Kind { End, Empty, Point, Number, Keyword, Pick, Name } kind = End;
  cad::Point point;
  double number = 0;
  std::string keyword;  // the keyword's full word, e.g. "Set"
  std::uint64_t handle = 0;
  bool pickHasPoint = false;
  std::string text;
  size_t position = 0;
};

bool MatchesKeyword(const std::string& answer, const char* keyword) {
  std::string a = answer;
  while (!a.empty() && a.front() == '_') a.erase(a.begin());
  if (a.empty()) return false;
  const std::string word = keyword;
  size_t abbrev = 0;
  while (abbrev < word.size() && std::isupper(static_cast<unsigned char>(word[abbrev]))) ++abbrev;
  if (abbrev == 0) abbrev = 1;
  const std::string la = Lower(a), lw = Lower(word);
  return la.size() >= abbrev && la.size() <= lw.size() && lw.compare(0, la.size(), la) == 0;
}

}  // namespace

// --- the interpreter ----------------------------------------------------------

struct Interpreter::Impl {
  Drawing& d;
  std::string_view in;
  size_t pos = 0;
  std::vector<Message> messages;
  bool truncated = false;
  std::map<std::string, Value> variables;
  std::string command;  // the running command's name, for messages
  std::optional<Point> lastPoint;
  double lastTextHeight = 2.5;
  int lispDepth = 0;

  explicit Impl(Drawing& drawing) : d(drawing) {}

  void message(size_t at, std::string text) {
    if (messages.size() >= kMaxMessages) {
      if (!truncated) {
        truncated = true;
        messages.push_back({at, "Дальнейшие сообщения опущены."});
      }
      return;
    }
    if (!command.empty()) text = command + ": " + text;
    messages.push_back({at, std::move(text)});
  }

  // --- reading ---------------------------------------------------------------

  static bool Ends(char c) { return c == kCR || c == kLF; }

  // Moves past the character that ended an answer; CR LF (a script file's
  // line end) counts as one.
  void skipTerminator() {
    if (pos >= in.size()) return;
    const char c = in[pos++];
    if (c == kCR && pos < in.size() && in[pos] == kLF) ++pos;
  }

  Answer read(PromptKind kind) {
    Answer a;
    a.position = pos;
    if (pos >= in.size()) {
      a.end = true;
      return a;
    }
    if (kind == PromptKind::Text) {
      while (pos < in.size() && !Ends(in[pos])) a.text += in[pos++];
      skipTerminator();
      return a;
    }
    if (in[pos] == '(') {
      const size_t start = pos;
      if (!skipExpression()) {
        message(start, "Выражение AutoLISP не закрыто: не хватает «)».");
        a.end = true;
        return a;
      }
      a.lisp = true;
      a.text = std::string(in.substr(start, pos - start));
      // One blank or ⏎ after the expression submits it.
      if (pos < in.size() && (in[pos] == ' ' || Ends(in[pos]))) skipTerminator();
      a.value = evaluateSource(a.text, start);
      return a;
    }
    while (pos < in.size() && !Ends(in[pos]) && in[pos] != ' ') a.text += in[pos++];
    skipTerminator();
    // "!name" answers with the value of an AutoLISP variable.
    if (a.text.size() > 1 && a.text[0] == '!') {
      Value sym;
      sym.type = Value::Symbol;
      sym.text = Lower(a.text.substr(1));
      bool error = false;
      a.value = eval(sym, a.position, error);
      a.lisp = true;
    }
    return a;
  }

  // Moves past one balanced expression; false when the input ends first.
  bool skipExpression() {
    int depth = 0;
    bool inString = false;
    while (pos < in.size()) {
      const char c = in[pos++];
      if (inString) {
        if (c == '\\' && pos < in.size()) ++pos;
        else if (c == '"') inString = false;
        continue;
      }
      if (c == '"') inString = true;
      else if (c == '(') ++depth;
      else if (c == ')' && --depth == 0) return true;
    }
    return false;
  }

  // --- AutoLISP ----------------------------------------------------------------

  struct LispReader {
    std::string_view s;
    size_t i = 0;
    bool failed = false;
    int depth = 0;

    void skipBlank() {
      while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || Ends(c)) ++i;
        else if (c == ';') {
          while (i < s.size() && !Ends(s[i])) ++i;
        } else
          break;
      }
    }
    Value form() {
      skipBlank();
      if (i >= s.size()) {
        failed = true;
        return {};
      }
      const char c = s[i];
      if (c == '(') {
        if (++depth > kMaxLispDepth) {
          failed = true;
          return {};
        }
        ++i;
        Value list;
        list.type = Value::List;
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
          list.items.push_back(form());
          if (failed) return {};
        }
        --depth;
        return list;
      }
      if (c == ')') {
        failed = true;
        return {};
      }
      if (c == '\'') {
        ++i;
        Value q;
        q.type = Value::List;
        Value sym;
        sym.type = Value::Symbol;
        sym.text = "quote";
        q.items.push_back(sym);
        q.items.push_back(form());
        return q;
      }
      if (c == '"') {
        ++i;
        Value str;
        str.type = Value::String;
        while (i < s.size() && s[i] != '"') {
          if (s[i] == '\\' && i + 1 < s.size()) {
            const char e = s[++i];
            str.text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
            ++i;
          } else
            str.text += s[i++];
        }
        if (i >= s.size()) failed = true;
        else ++i;
        return str;
      }
      std::string atom;
      while (i < s.size() && s[i] != '(' && s[i] != ')' && s[i] != ' ' && s[i] != '\t' && !Ends(s[i]) &&
             s[i] != '"' && s[i] != '\'' && s[i] != ';')
        atom += s[i++];
      if (auto n = ParseNumber(atom)) return Value::Num(*n);
      Value sym;
      sym.type = Value::Symbol;
      sym.text = Lower(atom);
      return sym;
    }
  };

  Value evaluateSource(const std::string& source, size_t at) {
    LispReader r{source};
    Value form = r.form();
    if (r.failed) {
      message(at, "Выражение AutoLISP «" + Shorten(source) + "» не разобрано.");
      return {};
    }
    bool error = false;
    Value v = eval(form, at, error);
    return error ? Value{} : v;
  }

  static std::string Shorten(const std::string& s) {
    if (s.size() <= 80) return s;
    size_t cut = 80;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    return s.substr(0, cut) + "…";
  }

  Value eval(const Value& f, size_t at, bool& error) {
    if (error) return {};
    switch (f.type) {
      case Value::Symbol: {
        if (f.text == "nil") return {};
        if (f.text == "t") {
          Value t;
          t.type = Value::True;
          return t;
        }
        auto it = variables.find(f.text);
        return it == variables.end() ? Value{} : it->second;
      }
      case Value::List:
        break;
      default:
        return f;
    }
    if (f.items.empty()) return {};
    const Value& head = f.items[0];
    if (head.type != Value::Symbol) {
      message(at, "AutoLISP: ошибка — неверный вызов функции.");
      error = true;
      return {};
    }
    const std::string& fn = head.text;
    auto args = [&]() {
      std::vector<Value> out;
      for (size_t k = 1; k < f.items.size() && !error; ++k) out.push_back(eval(f.items[k], at, error));
      return out;
    };
    if (fn == "quote") return f.items.size() > 1 ? f.items[1] : Value{};
    if (fn == "setq") {
      Value last;
      for (size_t k = 1; k + 1 < f.items.size() && !error; k += 2) {
        if (f.items[k].type != Value::Symbol || f.items[k].text == "nil" || f.items[k].text == "t") {
          message(at, "AutoLISP: ошибка — в setq нужно имя переменной.");
          error = true;
          return {};
        }
        last = eval(f.items[k + 1], at, error);
        if (!error) variables[f.items[k].text] = last;
      }
      if (f.items.size() % 2 == 0 && !error) {
        message(at, "AutoLISP: ошибка — в setq не хватает значения.");
        error = true;
      }
      return last;
    }
    if (fn == "entlast") {
      if (d.entities.empty()) return {};
      return Value::Ent(d.entities.back().handle);
    }
    if (fn == "list") {
      Value l;
      l.type = Value::List;
      l.items = args();
      return l;
    }
    if (fn == "progn") {
      std::vector<Value> a = args();
      return a.empty() ? Value{} : a.back();
    }
    if (fn == "car" || fn == "cdr" || fn == "cadr") {
      std::vector<Value> a = args();
      if (error) return {};
      if (a.size() != 1 || (a[0].type != Value::List && a[0].type != Value::Nil)) {
        message(at, "AutoLISP: ошибка — неверный тип аргумента в " + fn + ".");
        error = true;
        return {};
      }
      const std::vector<Value>& items = a[0].items;
      if (fn == "car") return items.empty() ? Value{} : items[0];
      if (fn == "cadr") return items.size() < 2 ? Value{} : items[1];
      Value rest;
      rest.type = Value::List;
      if (!items.empty()) rest.items.assign(items.begin() + 1, items.end());
      return rest;
    }
    if (fn == "+" || fn == "-" || fn == "*" || fn == "/") {
      std::vector<Value> a = args();
      if (error) return {};
      for (const Value& v : a)
        if (v.type != Value::Number) {
          message(at, "AutoLISP: ошибка — неверный тип аргумента в " + fn + ".");
          error = true;
          return {};
        }
      if (a.empty()) return Value::Num(fn == "*" ? 1 : 0);
      double r = a[0].number;
      if (a.size() == 1 && fn == "-") r = -r;
      for (size_t k = 1; k < a.size(); ++k) {
        const double x = a[k].number;
        if (fn == "+") r += x;
        else if (fn == "-") r -= x;
        else if (fn == "*") r *= x;
        else {
          if (x == 0) {
            message(at, "AutoLISP: ошибка — деление на ноль.");
            error = true;
            return {};
          }
          r /= x;
        }
      }
      if (!std::isfinite(r)) {
        message(at, "AutoLISP: ошибка — переполнение.");
        error = true;
        return {};
      }
      return Value::Num(r);
    }
    message(at, "Неизвестная функция AutoLISP «" + Shorten(fn) + "».");
    error = true;
    return {};
  }

  // --- prompts -----------------------------------------------------------------

  std::optional<Point> ParsePoint(const std::string& s) const {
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

  static std::optional<Point> PointOfValue(const Value& v) {
    if (v.type != Value::List || v.items.size() < 2 || v.items.size() > 3) return std::nullopt;
    for (const Value& i : v.items)
      if (i.type != Value::Number) return std::nullopt;
    return Point{v.items[0].number, v.items[1].number};
  }

  std::string Expected(const Prompt& p) const {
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

  // Asks until the answer fits the prompt or the input ends.
  Reply ask(const Prompt& p) {
    for (;;) {
      Answer a = read(p.text ? PromptKind::Text : PromptKind::Normal);
      Reply r;
      r.position = a.position;
      if (a.end) return r;
      if (p.text) {
        r.kind = Reply::Name;
        r.text = a.text;
        return r;
      }
      if (a.lisp) {
        const Value& v = a.value;
        if (p.pick) {
          if (v.type == Value::Ename) {
            r.kind = Reply::Pick;
            r.handle = v.handle;
            return r;
          }
          if (v.type == Value::List && v.items.size() == 2 && v.items[0].type == Value::Ename) {
            if (auto pt = PointOfValue(v.items[1])) {
              r.kind = Reply::Pick;
              r.handle = v.items[0].handle;
              r.point = *pt;
              r.pickHasPoint = true;
              return r;
            }
          }
        }
        if (p.point) {
          if (auto pt = PointOfValue(v)) {
            r.kind = Reply::Point;
            r.point = *pt;
            return r;
          }
        }
        if (p.number && v.type == Value::Number) {
          r.kind = Reply::Number;
          r.number = v.number;
          return r;
        }
        if (v.type == Value::String) {
          a.text = v.text;  // a string result is taken as typed input
        } else {
          message(a.position, "ответ «" + Shorten(a.text) + "» не принят: требуется " + Expected(p) + ".");
          continue;
        }
      }
      const std::string& t = a.text;
      if (t.empty()) {
        if (p.empty) {
          r.kind = Reply::Empty;
          return r;
        }
        message(a.position, "пустой ответ не принят: требуется " + Expected(p) + ".");
        continue;
      }
      for (const char* k : p.keywords)
        if (MatchesKeyword(t, k)) {
          r.kind = Reply::Keyword;
          r.keyword = k;
          return r;
        }
      if (p.number) {
        if (auto n = ParseNumber(t)) {
          r.kind = Reply::Number;
          r.number = *n;
          return r;
        }
      }
      if (p.point || p.pick) {
        if (auto pt = ParsePoint(t)) {
          r.kind = Reply::Point;
          r.point = *pt;
          return r;
        }
      }
      if (p.name) {
        r.kind = Reply::Name;
        r.text = t;
        return r;
      }
      message(a.position, "ответ «" + Shorten(t) + "» не принят: требуется " + Expected(p) + ".");
    }
  }

  Reply askPoint(bool allowEmpty = false, std::vector<const char*> keywords = {}) {
    Prompt p;
    p.point = true;
    p.empty = allowEmpty;
    p.keywords = std::move(keywords);
    Reply r = ask(p);
    if (r.kind == Reply::Point) lastPoint = r.point;
    return r;
  }

  // --- drawing -----------------------------------------------------------------

  Entity& add(Shape shape) {
    Entity e;
    e.layer = d.currentLayer;
    e.shape = std::move(shape);
    return d.add(std::move(e));
  }

  // The entity of a pick: by its name, or the newest one under a point.
  const Entity* picked(const Reply& r, size_t at) {
    if (r.kind == Reply::Pick) {
      const Entity* e = d.findEntity(r.handle);
      if (!e) message(at, "выбранный объект не существует.");
      return e;
    }
    if (r.kind == Reply::Point) {
      const double tol = 0.5;
      Box pickBox;
      pickBox.add(r.point - Point{tol, tol});
      pickBox.add(r.point + Point{tol, tol});
      for (auto it = d.entities.rbegin(); it != d.entities.rend(); ++it)
        if (EntityExtents(d, *it).overlaps(pickBox)) return &*it;
      message(at, "в точке " + Num(r.point.x) + "," + Num(r.point.y) + " объекта нет.");
    }
    return nullptr;
  }

  // --- commands ----------------------------------------------------------------

  void layer() {
    for (;;) {
      Prompt p;
      p.empty = true;
      p.keywords = {"Set", "Make", "New"};
      Reply r = ask(p);
      if (r.kind != Reply::Keyword) return;
      Prompt np;
      np.name = true;
      Reply n = ask(np);
      if (n.kind != Reply::Name) return;
      if (r.keyword == std::string("Set")) {
        if (const Layer* l = d.findLayer(n.text)) d.currentLayer = l->name;
        else message(n.position, "слой «" + Shorten(n.text) + "» не найден.");
      } else {
        if (!d.findLayer(n.text)) {
          Layer l;
          l.name = n.text;
          d.layers.push_back(l);
        }
        if (r.keyword == std::string("Make")) d.currentLayer = d.findLayer(n.text)->name;
      }
    }
  }

  void dimstyle() {
    Prompt p;
    p.empty = true;
    p.keywords = {"Restore", "STatus"};
    Reply r = ask(p);
    if (r.kind == Reply::End) return;
    if (r.kind == Reply::Keyword && r.keyword == std::string("STatus")) return;
    Prompt np;
    np.name = true;
    Reply n = ask(np);
    if (n.kind != Reply::Name) return;
    if (const DimStyle* s = d.findDimStyle(n.text)) d.currentDimStyle = s->name;
    else message(n.position, "размерный стиль «" + Shorten(n.text) + "» не найден.");
  }

  void line() {
    Reply first = askPoint();
    if (first.kind != Reply::Point) return;
    const Point start = first.point;
    Point from = start;
    std::vector<std::uint64_t> segments;
    for (;;) {
      std::vector<const char*> kw = {"Undo"};
      if (segments.size() >= 2) kw.push_back("Close");
      Reply r = askPoint(true, kw);
      if (r.kind == Reply::Point) {
        segments.push_back(add(Line{from, r.point}).handle);
        from = r.point;
      } else if (r.kind == Reply::Keyword && r.keyword == std::string("Close")) {
        add(Line{from, start});
        lastPoint = start;
        return;
      } else if (r.kind == Reply::Keyword) {  // Undo
        if (segments.empty()) continue;
        const std::uint64_t h = segments.back();
        segments.pop_back();
        auto it = std::find_if(d.entities.begin(), d.entities.end(), [&](const Entity& e) { return e.handle == h; });
        if (it != d.entities.end()) {
          from = std::get<Line>(it->shape).a;
          d.entities.erase(it);
        }
        lastPoint = from;
      } else {
        return;
      }
    }
  }

  void arc() {
    Reply a = askPoint();
    if (a.kind != Reply::Point) return;
    Reply b = askPoint();
    if (b.kind != Reply::Point) return;
    Reply c = askPoint();
    if (c.kind != Reply::Point) return;
    if (auto arc = ArcThroughPoints(a.point, b.point, c.point)) add(*arc);
    else message(c.position, "через эти три точки дуга не проходит.");
  }

  void circle() {
    Reply c = askPoint();
    if (c.kind != Reply::Point) return;
    for (;;) {
      Prompt p;
      p.point = true;
      p.number = true;
      Reply r = ask(p);
      if (r.kind == Reply::End) return;
      const double radius = r.kind == Reply::Point ? Distance(c.point, r.point) : r.number;
      if (radius > 0 && std::isfinite(radius)) {
        add(Circle{c.point, radius});
        return;
      }
      message(r.position, "радиус должен быть положительным.");
    }
  }

  void spline() {
    std::vector<Point> fit;
    for (;;) {
      Reply r = askPoint(fit.size() >= 2);
      if (r.kind == Reply::Point) {
        fit.push_back(r.point);
        continue;
      }
      if (r.kind != Reply::Empty) return;
      break;
    }
    Reply s = askPoint(true);
    if (s.kind == Reply::End) return;
    Reply e = askPoint(true);
    if (e.kind == Reply::End) return;
    const Point sd = s.kind == Reply::Point ? s.point - fit.front() : Point{};
    const Point ed = e.kind == Reply::Point ? e.point - fit.back() : Point{};
    add(SplineFromFitPoints(fit, sd, ed));
  }

  void text() {
    HAlign h = HAlign::Left;
    VAlign v = VAlign::Baseline;
    Reply start;
    for (;;) {
      start = askPoint(false, {"Justify", "Style"});
      if (start.kind != Reply::Keyword) break;
      if (start.keyword == std::string("Style")) {
        Prompt np;
        np.name = true;
        Reply n = ask(np);
        if (n.kind != Reply::Name) return;
        if (const TextStyle* s = d.findTextStyle(n.text)) d.currentTextStyle = s->name;
        else message(n.position, "текстовый стиль «" + Shorten(n.text) + "» не найден.");
        continue;
      }
      Prompt jp;
      jp.keywords = {"Left", "Center", "Right", "Middle", "TL", "TC", "TR", "ML", "MC", "MR", "BL", "BC", "BR"};
      Reply j = ask(jp);
      if (j.kind != Reply::Keyword) return;
      static const std::map<std::string, std::pair<HAlign, VAlign>> kJustify = {
          {"Left", {HAlign::Left, VAlign::Baseline}},   {"Center", {HAlign::Centre, VAlign::Baseline}},
          {"Right", {HAlign::Right, VAlign::Baseline}}, {"Middle", {HAlign::Centre, VAlign::Middle}},
          {"TL", {HAlign::Left, VAlign::Top}},          {"TC", {HAlign::Centre, VAlign::Top}},
          {"TR", {HAlign::Right, VAlign::Top}},         {"ML", {HAlign::Left, VAlign::Middle}},
          {"MC", {HAlign::Centre, VAlign::Middle}},     {"MR", {HAlign::Right, VAlign::Middle}},
          {"BL", {HAlign::Left, VAlign::Bottom}},       {"BC", {HAlign::Centre, VAlign::Bottom}},
          {"BR", {HAlign::Right, VAlign::Bottom}}};
      const auto& hv = kJustify.at(j.keyword);
      h = hv.first;
      v = hv.second;
    }
    if (start.kind != Reply::Point) return;
    const TextStyle* style = d.findTextStyle(d.currentTextStyle);
    double height = style && style->height > 0 ? style->height : 0;
    if (height == 0) {
      for (;;) {
        Prompt p;
        p.number = true;
        p.point = true;
        p.empty = true;
        Reply r = ask(p);
        if (r.kind == Reply::End) return;
        height = r.kind == Reply::Empty ? lastTextHeight
                 : r.kind == Reply::Point ? Distance(start.point, r.point)
                                          : r.number;
        if (height > 0) break;
        message(r.position, "высота должна быть положительной.");
      }
      lastTextHeight = height;
    }
    Prompt rp;
    rp.number = true;
    rp.point = true;
    rp.empty = true;
    Reply rot = ask(rp);
    if (rot.kind == Reply::End) return;
    const double rotation = rot.kind == Reply::Number  ? rot.number
                            : rot.kind == Reply::Point ? AngleOf(rot.point - start.point)
                                                       : 0;
    Prompt tp;
    tp.text = true;
    Reply t = ask(tp);
    if (t.kind == Reply::End) return;
    Text x;
    x.insert = start.point;
    x.align = start.point;
    x.hAlign = h;
    x.vAlign = v;
    x.height = height;
    x.rotation = NormalAngle(rotation);
    x.text = t.text;
    x.style = d.currentTextStyle;
    if (style) x.widthFactor = style->widthFactor;
    add(x);
  }

  void insert() {
    Prompt np;
    np.name = true;
    Reply n = ask(np);
    if (n.kind != Reply::Name) return;
    const Block* b = d.findBlock(n.text);
    if (!b || (!n.text.empty() && n.text[0] == '*')) {
      message(n.position, "блок «" + Shorten(n.text) + "» не найден.");
      return;
    }
    const std::string name = b->name;
    Reply at = askPoint();
    if (at.kind != Reply::Point) return;
    Prompt sp;
    sp.number = true;
    sp.empty = true;
    Reply xs = ask(sp);
    if (xs.kind == Reply::End) return;
    const double x = xs.kind == Reply::Number && xs.number != 0 ? xs.number : 1;
    Reply ys = ask(sp);
    if (ys.kind == Reply::End) return;
    const double y = ys.kind == Reply::Number && ys.number != 0 ? ys.number : x;
    Prompt rp;
    rp.number = true;
    rp.point = true;
    rp.empty = true;
    Reply rot = ask(rp);
    if (rot.kind == Reply::End) return;
    const double rotation = rot.kind == Reply::Number  ? rot.number
                            : rot.kind == Reply::Point ? AngleOf(rot.point - at.point)
                                                       : 0;
    add(Insert{name, at.point, x, y, NormalAngle(rotation)});
  }

  // Selection: windows ("Window", or two points from left to right: what
  // lies entirely inside; "Crossing", or two points from right to left: what
  // lies inside or crosses an edge), object picks, "Last", "ALL"; a lone ⏎
  // ends it.
  std::optional<std::vector<std::uint64_t>> select() {
    std::vector<std::uint64_t> chosen;
    auto take = [&](std::uint64_t h) {
      if (std::find(chosen.begin(), chosen.end(), h) == chosen.end()) chosen.push_back(h);
    };
    for (;;) {
      Prompt p;
      p.pick = true;
      p.point = true;
      p.empty = true;
      p.keywords = {"Last", "ALL", "Window", "Crossing"};
      Reply r = ask(p);
      if (r.kind == Reply::End) return std::nullopt;
      if (r.kind == Reply::Empty) return chosen;
      if (r.kind == Reply::Pick) {
        if (d.findEntity(r.handle)) take(r.handle);
        else message(r.position, "выбранный объект не существует.");
        continue;
      }
      if (r.kind == Reply::Keyword) {
        const std::string k = r.keyword;
        if (k == "Last") {
          if (d.entities.size() > d.templateEntities) take(d.entities.back().handle);
          continue;
        }
        if (k == "ALL") {
          for (const Entity& e : d.entities) take(e.handle);
          continue;
        }
        Reply c1 = askPoint();
        if (c1.kind != Reply::Point) return std::nullopt;
        r = c1;
        r.keyword = k;
      }
      // A point starts a window; the second corner closes it.
      Reply c2 = askPoint();
      if (c2.kind != Reply::Point) return std::nullopt;
      Box w;
      w.add(r.point);
      w.add(c2.point);
      const bool crossing = r.keyword == "Crossing" || (r.keyword != "Window" && c2.point.x < r.point.x);
      for (const Entity& e : d.entities)
        if (crossing ? EntityCrosses(d, e, w) : w.contains(EntityExtents(d, e))) take(e.handle);
    }
  }

  static Point Reflect(Point p, Point a, Point u) {
    const Point v = p - a;
    const double t = v.x * u.x + v.y * u.y;
    const Point foot = a + u * t;
    return foot * 2.0 - p;
  }

  void mirror() {
    auto chosen = select();
    if (!chosen) return;
    if (chosen->empty()) {
      message(pos, "ничего не выбрано.");
      return;
    }
    Reply a = askPoint();
    if (a.kind != Reply::Point) return;
    Reply b = askPoint();
    if (b.kind != Reply::Point) return;
    Prompt yp;
    yp.empty = true;
    yp.keywords = {"Yes", "No"};
    Reply erase = ask(yp);
    if (erase.kind == Reply::End) return;
    if (Distance(a.point, b.point) <= 0) {
      message(b.position, "точки линии отражения совпадают.");
      return;
    }
    const Point o = a.point;
    const Point u = (b.point - a.point) * (1.0 / Distance(a.point, b.point));
    const double axis = AngleOf(u);
    auto R = [&](Point p) { return Reflect(p, o, u); };
    auto RD = [&](Point v) { return R(o + v) - o; };  // a direction
    std::vector<Entity> copies;
    for (std::uint64_t h : *chosen) {
      const Entity* src = d.findEntity(h);
      if (!src) continue;
      Entity e = *src;
      std::visit(
          [&](auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, Line>) {
              s.a = R(s.a);
              s.b = R(s.b);
            } else if constexpr (std::is_same_v<T, Arc>) {
              const Point ps = R(ArcStart(s)), pe = R(ArcEnd(s));
              s.centre = R(s.centre);
              s.startAngle = AngleOf(pe - s.centre);
              s.endAngle = AngleOf(ps - s.centre);
            } else if constexpr (std::is_same_v<T, Circle>) {
              s.centre = R(s.centre);
            } else if constexpr (std::is_same_v<T, Solid>) {
              for (Point& p : s.corners) p = R(p);
            } else if constexpr (std::is_same_v<T, Spline>) {
              for (Point& p : s.fitPoints) p = R(p);
              for (Point& p : s.controlPoints) p = R(p);
              s.startTangent = RD(s.startTangent);
              s.endTangent = RD(s.endTangent);
            } else if constexpr (std::is_same_v<T, Text> || std::is_same_v<T, MText>) {
              // Texts keep reading forwards (MIRRTEXT 0): only their place moves.
              s.insert = R(s.insert);
              if constexpr (std::is_same_v<T, Text>) s.align = R(s.align);
            } else if constexpr (std::is_same_v<T, Insert>) {
              s.insert = R(s.insert);
              s.rotation = NormalAngle(2 * axis - s.rotation);
              s.yScale = -s.yScale;
            } else if constexpr (std::is_same_v<T, Dimension>) {
              s.p1 = R(s.p1);
              s.p2 = R(s.p2);
              s.p3 = R(s.p3);
              s.p4 = R(s.p4);
              s.location = R(s.location);
              s.angle = NormalAngle(2 * axis - s.angle);
            }
          },
          e.shape);
      copies.push_back(std::move(e));
    }
    if (erase.kind == Reply::Keyword && erase.keyword == std::string("Yes")) d.erase(*chosen);
    for (Entity& e : copies) d.add(std::move(e));
  }

  void erase() {
    auto chosen = select();
    if (!chosen) return;
    if (chosen->empty()) message(pos, "ничего не выбрано.");
    else d.erase(*chosen);
  }

  // The location prompt of the dimension commands, with the text option and,
  // for the linear one, horizontal / vertical / rotated. Returns false when
  // the input ended.
  bool dimensionLocation(Dimension& dim, bool linearOptions, bool angularOptions, std::optional<double>& fixedAngle) {
    for (;;) {
      std::vector<const char*> kw = {"Mtext", "Text", "Angle"};
      if (linearOptions) kw.insert(kw.end(), {"Horizontal", "Vertical", "Rotated"});
      if (angularOptions) kw.push_back("Quadrant");
      Reply r = askPoint(false, kw);
      if (r.kind == Reply::End) return false;
      if (r.kind == Reply::Point) {
        dim.location = r.point;
        return true;
      }
      const std::string k = r.keyword;
      if (k == "Text" || k == "Mtext") {
        Prompt tp;
        tp.text = true;
        Reply t = ask(tp);
        if (t.kind == Reply::End) return false;
        dim.text = t.text;
      } else if (k == "Horizontal") {
        fixedAngle = 0;
      } else if (k == "Vertical") {
        fixedAngle = 90;
      } else if (k == "Angle" || k == "Rotated") {
        Prompt np;
        np.number = true;
        Reply n = ask(np);
        if (n.kind == Reply::End) return false;
        if (k == "Rotated") fixedAngle = NormalAngle(n.number);
      } else if (k == "Quadrant") {
        Reply q = askPoint();
        if (q.kind == Reply::End) return false;
      }
    }
  }

  void addDimension(Dimension dim) {
    dim.style = d.currentDimStyle;
    add(std::move(dim));
  }

  void dimlinear(bool aligned) {
    Reply a = askPoint();
    if (a.kind != Reply::Point) return;
    Reply b = askPoint();
    if (b.kind != Reply::Point) return;
    Dimension dim;
    dim.kind = aligned ? DimKind::Aligned : DimKind::Linear;
    dim.p1 = a.point;
    dim.p2 = b.point;
    std::optional<double> fixed;
    if (!dimensionLocation(dim, !aligned, false, fixed)) return;
    if (aligned) {
      if (Distance(dim.p1, dim.p2) <= 0) {
        message(a.position, "начала выносных линий совпадают.");
        return;
      }
      dim.measurement = Distance(dim.p1, dim.p2);
      dim.angle = AngleOf(dim.p2 - dim.p1);
    } else {
      dim.angle = fixed ? *fixed : LinearDirection(dim.p1, dim.p2, dim.location);
      const Point u = Direction(dim.angle);
      dim.measurement = std::abs((dim.p2.x - dim.p1.x) * u.x + (dim.p2.y - dim.p1.y) * u.y);
    }
    addDimension(std::move(dim));
  }

  // Horizontal when the location lies between the origins' X (above or below
  // them), vertical when it lies between their Y (left or right of them); a
  // location beyond both points in both directions gives a horizontal one.
  static double LinearDirection(Point p1, Point p2, Point l) {
    const double eps = 1e-9;
    const bool inX = l.x >= std::min(p1.x, p2.x) - eps && l.x <= std::max(p1.x, p2.x) + eps;
    const bool inY = l.y >= std::min(p1.y, p2.y) - eps && l.y <= std::max(p1.y, p2.y) + eps;
    if (inX) return 0;
    if (inY) return 90;
    return 0;
  }

  void dimradius() {
    Prompt p;
    p.pick = true;
    const Entity* e = nullptr;
    Reply r;
    for (;;) {
      r = ask(p);
      if (r.kind == Reply::End) return;
      e = picked(r, r.position);
      if (e && (std::holds_alternative<Arc>(e->shape) || std::holds_alternative<Circle>(e->shape))) break;
      if (e) message(r.position, "выбранный объект не дуга и не круг.");
    }
    Dimension dim;
    dim.kind = DimKind::Radius;
    double radius = 0;
    if (const Arc* a = std::get_if<Arc>(&e->shape)) {
      dim.p1 = a->centre;
      radius = a->radius;
    } else {
      const Circle& c = std::get<Circle>(e->shape);
      dim.p1 = c.centre;
      radius = c.radius;
    }
    std::optional<double> fixed;
    if (!dimensionLocation(dim, false, false, fixed)) return;
    // The arrow points at the arc where the line from its centre to the
    // location crosses it; when that is beyond the arc's ends, at the nearer end.
    double at = Distance(dim.p1, dim.location) > 0 ? AngleOf(dim.location - dim.p1) : 0;
    if (const Arc* a = std::get_if<Arc>(&e->shape)) {
      const double span = ArcSpan(*a);
      if (NormalAngle(at - a->startAngle) > span) {
        const double toStart = std::min(NormalAngle(at - a->startAngle), NormalAngle(a->startAngle - at));
        const double toEnd = std::min(NormalAngle(at - a->endAngle), NormalAngle(a->endAngle - at));
        at = toStart <= toEnd ? a->startAngle : a->endAngle;
      }
    }
    dim.p2 = dim.p1 + Direction(at) * radius;
    dim.measurement = radius;
    addDimension(std::move(dim));
  }

  void dimangular() {
    Prompt p;
    p.pick = true;
    const Entity* first = nullptr;
    for (;;) {
      Reply r = ask(p);
      if (r.kind == Reply::End) return;
      first = picked(r, r.position);
      if (first && (std::holds_alternative<Line>(first->shape) || std::holds_alternative<Arc>(first->shape))) break;
      if (first) message(r.position, "выбранный объект не отрезок и не дуга.");
    }
    Dimension dim;
    dim.kind = DimKind::Angular;
    if (const Arc* arc = std::get_if<Arc>(&first->shape)) {
      // The angle of an arc: its two radii as the lines.
      dim.p1 = arc->centre;
      dim.p2 = ArcStart(*arc);
      dim.p3 = arc->centre;
      dim.p4 = ArcEnd(*arc);
    } else {
      const Line l1 = std::get<Line>(first->shape);
      for (;;) {
        Reply r = ask(p);
        if (r.kind == Reply::End) return;
        const Entity* second = picked(r, r.position);
        if (second && std::holds_alternative<Line>(second->shape)) {
          const Line l2 = std::get<Line>(second->shape);
          dim.p1 = l1.a;
          dim.p2 = l1.b;
          dim.p3 = l2.a;
          dim.p4 = l2.b;
          break;
        }
        if (second) message(r.position, "выбранный объект не отрезок.");
      }
    }
    std::optional<double> fixed;
    if (!dimensionLocation(dim, false, true, fixed)) return;
    Point v;
    double s = 0, e = 0;
    if (!AngularSector(dim, v, s, e)) {
      message(pos, "отрезки параллельны: угла между ними нет.");
      return;
    }
    if (std::holds_alternative<Arc>(first->shape)) {
      const Arc& arc = std::get<Arc>(first->shape);
      dim.measurement = ArcSpan(arc);
    } else {
      dim.measurement = NormalAngle(e - s);
    }
    addDimension(std::move(dim));
  }

  // --- the command prompt ----------------------------------------------------

  void run(std::string_view script) {
    in = script;
    pos = 0;
    static const std::map<std::string, std::function<void(Impl&)>> kCommands = {
        {"-layer", [](Impl& i) { i.layer(); }},
        {"layer", [](Impl& i) { i.layer(); }},
        {"-la", [](Impl& i) { i.layer(); }},
        {"line", [](Impl& i) { i.line(); }},
        {"l", [](Impl& i) { i.line(); }},
        {"arc", [](Impl& i) { i.arc(); }},
        {"a", [](Impl& i) { i.arc(); }},
        {"circle", [](Impl& i) { i.circle(); }},
        {"c", [](Impl& i) { i.circle(); }},
        {"mirror", [](Impl& i) { i.mirror(); }},
        {"mi", [](Impl& i) { i.mirror(); }},
        {"erase", [](Impl& i) { i.erase(); }},
        {"e", [](Impl& i) { i.erase(); }},
        {"-dimstyle", [](Impl& i) { i.dimstyle(); }},
        {"dimstyle", [](Impl& i) { i.dimstyle(); }},
        {"dimlinear", [](Impl& i) { i.dimlinear(false); }},
        {"dli", [](Impl& i) { i.dimlinear(false); }},
        {"dimaligned", [](Impl& i) { i.dimlinear(true); }},
        {"dal", [](Impl& i) { i.dimlinear(true); }},
        {"dimradius", [](Impl& i) { i.dimradius(); }},
        {"dra", [](Impl& i) { i.dimradius(); }},
        {"dimangular", [](Impl& i) { i.dimangular(); }},
        {"dan", [](Impl& i) { i.dimangular(); }},
        {"-insert", [](Impl& i) { i.insert(); }},
        {"insert", [](Impl& i) { i.insert(); }},
        {"-i", [](Impl& i) { i.insert(); }},
        {"spline", [](Impl& i) { i.spline(); }},
        {"spl", [](Impl& i) { i.spline(); }},
        {"-text", [](Impl& i) { i.text(); }},
        {"text", [](Impl& i) { i.text(); }},
        {"dtext", [](Impl& i) { i.text(); }},
        {"dt", [](Impl& i) { i.text(); }},
    };
    for (;;) {
      command.clear();
      Answer a = read(PromptKind::Command);
      if (a.end) return;
      if (a.lisp) continue;      // evaluated already (a handle piece)
      if (a.text.empty()) continue;  // nothing to repeat: an empty answer does nothing here
      std::string name = a.text;
      size_t k = 0;
      while (k < name.size() && (name[k] == '_' || name[k] == '.')) ++k;
      const std::string key = Lower(name.substr(k));
      auto it = kCommands.find(key);
      if (it == kCommands.end()) {
        message(a.position, "Неизвестная команда «" + Shorten(a.text) + "».");
        continue;
      }
      command = "Команда " + Upper(key);
      it->second(*this);
    }
  }

  static std::string Upper(std::string s) {
    for (char& c : s)
      if (static_cast<unsigned char>(c) < 128) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
};

Interpreter::Interpreter(Drawing& drawing) : impl_(new Impl(drawing)) {}
Interpreter::~Interpreter() { delete impl_; }
void Interpreter::run(std::string_view script) { impl_->run(script); }
const std::vector<Message>& Interpreter::messages() const { return impl_->messages; }
std::string Interpreter::messageText() const {
  std::string out;
  for (const Message& m : impl_->messages) out += m.text + "\n";
  return out;
}

std::vector<Message> RunScript(Drawing& drawing, std::string_view script) {
  Interpreter i(drawing);
  i.run(script);
  return i.messages();
}

}  // namespace virdal::cad
