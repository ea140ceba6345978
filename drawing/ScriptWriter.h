#pragma once
// Appends the tokens of the drawing script. Every answer to a prompt of the
// CAD program ends with character 13; coordinates are number texts with ".",
// the numbers inside dimension texts are plain number texts with the chosen
// decimal separator.

#include <initializer_list>
#include <string>
#include <string_view>

namespace virdal {

struct Point {
  double x = 0, y = 0;
};

class ScriptWriter {
 public:
  static constexpr char kEnter = '\r';

  ScriptWriter(std::string& out, char decimalSeparator) : out_(out), sep_(decimalSeparator) {}

  std::string& out() { return out_; }
  // The decimal separator of the plain number texts.
  char separator() const { return sep_; }

  // A literal piece, sent as it stands.
  ScriptWriter& Raw(std::string_view piece) {
    out_.append(piece);
    return *this;
  }
  // One carriage return: ends an answer (alone: the empty answer).
  ScriptWriter& Enter() {
    out_.push_back(kEnter);
    return *this;
  }
  // A literal answer: the piece, then a carriage return.
  ScriptWriter& Answer(std::string_view piece) { return Raw(piece).Enter(); }

  // Number text of v ("." separator).
  ScriptWriter& Number(double v);
  // Plain number text of v (the chosen separator), for dimension texts.
  ScriptWriter& Plain(double v);

  // Point token X,Y without a carriage return.
  ScriptWriter& PointToken(Point p);
  // A point answer: the point token, then a carriage return.
  ScriptWriter& At(Point p) { return PointToken(p).Enter(); }

  // "_.-layer" ⏎ "_s" ⏎ layer ⏎ ⏎
  ScriptWriter& Layer(std::string_view layer);
  // "_.-dimstyle" ⏎ ⏎ "Den_stil" ⏎
  ScriptWriter& DimStyle();
  // "(setq NAME (entlast)) ": stores the newest entity; the blank submits it.
  ScriptWriter& Handle(std::string_view name);
  // "(list NAME (list X Y))" ⏎: an entity and a pick point on it.
  ScriptWriter& Pick(std::string_view name, Point p);
  // "_.-insert" ⏎ block ⏎ point ⏎ ⏎ ⏎ rotation ⏎ (rotation may be empty).
  ScriptWriter& Insert(std::string_view block, Point p, std::string_view rotation);
  // "_.-text" ⏎ point ⏎ height ⏎ rotation ⏎ text ⏎
  ScriptWriter& Text(Point p, std::string_view height, std::string_view rotation,
                     std::string_view text);
  // "_.line" ⏎ the points, each ⏎, then the empty answer that ends the command.
  ScriptWriter& Line(std::initializer_list<Point> points);

 private:
  std::string& out_;
  char sep_;
};

}  // namespace virdal
