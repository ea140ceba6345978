#include "TextLayout.h"

#include "DrawingFont.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace virdal::render {

namespace {

QPointF ToQt(cad::Point p) { return {p.x, p.y}; }

// A run placed along the line, before the text is rotated and moved.
struct Placed {
  QString text;
  double x = 0, y = 0;  // baseline start relative to the line's baseline start
  double height = 0;
  int colour = -1;
};

struct LaidLine {
  std::vector<Placed> runs;
  double width = 0;
  double capHeight = 0;  // tallest capitals on the line
  double descent = 0;    // how far stacked parts reach below the baseline
};

}  // namespace

std::vector<TextPrim> LayoutText(const cad::Text& text, double widthFactor, const QColor& colour) {
  const QString s = QString::fromStdString(cad::ExpandControlCodes(text.text));
  if (s.isEmpty() || !(text.height > 0)) return {};
  const double h = text.height;
  const double w = TextWidth(s, h, widthFactor);
  const bool plain = text.hAlign == cad::HAlign::Left && text.vAlign == cad::VAlign::Baseline;
  double dx = 0, dy = 0;
  switch (text.hAlign) {
    case cad::HAlign::Left: break;
    case cad::HAlign::Centre: dx = -w / 2; break;
    case cad::HAlign::Right: dx = -w; break;
  }
  switch (text.vAlign) {
    case cad::VAlign::Baseline: break;
    case cad::VAlign::Bottom: dy = 0.25 * h; break;  // descenders rest on the point
    case cad::VAlign::Middle: dy = -h / 2; break;
    case cad::VAlign::Top: dy = -h; break;
  }
  const QPointF at = ToQt(plain ? text.insert : text.align);
  QTransform rot;
  rot.rotate(text.rotation);
  TextPrim t;
  t.text = s;
  t.origin = at + rot.map(QPointF(dx, dy));
  t.height = h;
  t.rotation = text.rotation;
  t.widthFactor = widthFactor;
  t.colour = colour;
  return {t};
}

std::vector<TextPrim> LayoutMText(const cad::MText& text, double widthFactor, const RunColour& colour) {
  const double H = text.height;
  if (!(H > 0)) return {};
  std::vector<LaidLine> lines(1);
  for (const cad::MTextRun& run : cad::ParseMText(text.text, H)) {
    LaidLine& line = lines.back();
    const double h = H * run.heightFactor;
    if (!run.stacked && run.text == "\n") {
      lines.emplace_back();
      continue;
    }
    if (run.stacked) {
      // Tolerance stack: the two parts one above the other, centred on the
      // middle of the capitals of the surrounding text.
      const QString up = QString::fromStdString(run.upper);
      const QString low = QString::fromStdString(run.lower);
      const double gap = kStackGap * h;
      const double upperBase = H / 2 + gap / 2;
      const double lowerBase = H / 2 - gap / 2 - h;
      const double wUp = TextWidth(up, h, widthFactor);
      const double wLow = TextWidth(low, h, widthFactor);
      if (!up.trimmed().isEmpty()) {
        line.runs.push_back({up, line.width, upperBase, h, run.colour});
        line.capHeight = std::max(line.capHeight, upperBase + h);
      }
      if (!low.trimmed().isEmpty()) {
        line.runs.push_back({low, line.width, lowerBase, h, run.colour});
        line.descent = std::max(line.descent, -lowerBase);
        line.capHeight = std::max(line.capHeight, H);
      }
      line.width += std::max(wUp, wLow);
      continue;
    }
    const QString s = QString::fromStdString(run.text);
    if (s.isEmpty()) continue;
    line.runs.push_back({s, line.width, 0, h, run.colour});
    line.width += TextWidth(s, h, widthFactor);
    line.capHeight = std::max(line.capHeight, h);
  }
  while (!lines.empty() && lines.back().runs.empty()) lines.pop_back();
  if (lines.empty()) return {};

  // Baselines top down; the block is the box from the first line's capitals
  // to the last line's baseline (or its stacks, when they reach lower).
  const double spacing = 5.0 / 3.0 * H;
  double width = 0;
  for (const LaidLine& l : lines) width = std::max(width, l.width);
  const double top = lines.front().capHeight > 0 ? lines.front().capHeight : H;
  const double lastBase = -spacing * static_cast<double>(lines.size() - 1);
  const double bottom = lastBase - lines.back().descent;

  const int a = static_cast<int>(text.attachment) - 1;  // 0 … 8
  const int column = a % 3, row = a / 3;
  double oy = 0;  // offset of the first baseline from the insertion point
  if (row == 0) oy = -top;
  else if (row == 1) oy = -(top + bottom) / 2;
  else oy = -bottom;

  QTransform place;
  place.translate(text.insert.x, text.insert.y);
  place.rotate(text.rotation);
  std::vector<TextPrim> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LaidLine& l = lines[i];
    double ox = 0;
    if (column == 1) ox = -l.width / 2;
    else if (column == 2) ox = -l.width;
    const double base = oy - spacing * static_cast<double>(i);
    for (const Placed& r : l.runs) {
      TextPrim t;
      t.text = r.text;
      t.origin = place.map(QPointF(ox + r.x, base + r.y));
      t.height = r.height;
      t.rotation = text.rotation;
      t.widthFactor = widthFactor;
      t.colour = colour(r.colour);
      out.push_back(std::move(t));
    }
  }
  return out;
}

}  // namespace virdal::render
