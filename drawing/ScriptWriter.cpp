#include "drawing/ScriptWriter.h"

#include "sizing/NumberText.h"
#include "drawing/SheetContract.h"

namespace virdal {

ScriptWriter& ScriptWriter::Number(double v) {
  AppendPlainNumberText(out_, v, '.');
  return *this;
}

ScriptWriter& ScriptWriter::Plain(double v) {
  AppendPlainNumberText(out_, v, sep_);
  return *this;
}

ScriptWriter& ScriptWriter::PointToken(Point p) {
  Number(p.x);
  out_.push_back(',');
  return Number(p.y);
}

ScriptWriter& ScriptWriter::Layer(std::string_view layer) {
  return Answer("_.-layer").Answer("_s").Answer(layer).Enter();
}

ScriptWriter& ScriptWriter::DimStyle() { return Answer("_.-dimstyle").Enter().Answer(sheet::kDimStyle); }

ScriptWriter& ScriptWriter::Handle(std::string_view name) {
  return Raw("(setq ").Raw(name).Raw(" (entlast)) ");
}

ScriptWriter& ScriptWriter::Pick(std::string_view name, Point p) {
  Raw("(list ").Raw(name).Raw(" (list ").Number(p.x).Raw(" ").Number(p.y);
  return Answer("))");
}

ScriptWriter& ScriptWriter::Insert(std::string_view block, Point p, std::string_view rotation) {
  return Answer("_.-insert").Answer(block).At(p).Enter().Enter().Answer(rotation);
}

ScriptWriter& ScriptWriter::Text(Point p, std::string_view height, std::string_view rotation,
                                 std::string_view text) {
  return Answer("_.-text").At(p).Answer(height).Answer(rotation).Answer(text);
}

ScriptWriter& ScriptWriter::Line(std::initializer_list<Point> points) {
  Answer("_.line");
  for (const Point& p : points) At(p);
  return Enter();
}

}  // namespace virdal
