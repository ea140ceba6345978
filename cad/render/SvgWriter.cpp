#include "cad/render/SvgWriter.h"

#include <QIODevice>

#include <cmath>
#include <stdexcept>

namespace virdal::render {

namespace {

// A number with at most three decimals (a micrometre on the sheet), no
// trailing zeros, never "-0".
QString Num(double v) {
  if (!std::isfinite(v)) v = 0;
  QString s = QString::number(v, 'f', 3);
  while (s.endsWith(QLatin1Char('0'))) s.chop(1);
  if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  if (s == QLatin1String("-0")) s = QStringLiteral("0");
  return s;
}

QString Colour(const QColor& c) { return c.name(QColor::HexRgb); }

QString Escaped(const QString& text) {
  QString s;
  s.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '&': s += QLatin1String("&amp;"); break;
      case '<': s += QLatin1String("&lt;"); break;
      case '>': s += QLatin1String("&gt;"); break;
      case '"': s += QLatin1String("&quot;"); break;
      default:
        // XML holds no control characters but tab, line feed and return.
        s += c.unicode() < 0x20 ? QChar(' ') : c;
    }
  }
  return s;
}

QString Matrix(const cad::Transform& t) {
  return QStringLiteral("matrix(%1 %2 %3 %4 %5 %6)")
      .arg(Num(t.a), Num(t.d), Num(t.b), Num(t.e), Num(t.c), Num(t.f));
}

// An SVG text's own space (x along the baseline, y down, font size in its
// units) onto the sheet through a line or run frame (y up).
cad::Transform TextSpace(const cad::Transform& frame) {
  return cad::Compose(frame, cad::Transform{1, 0, 0, 0, -1, 0});
}

cad::Transform Inverse(const cad::Transform& t) {
  const double det = t.a * t.e - t.b * t.d;
  if (!(std::abs(det) > 1e-300)) return {};
  cad::Transform r;
  r.a = t.e / det;
  r.b = -t.b / det;
  r.d = -t.d / det;
  r.e = t.a / det;
  r.c = -(r.a * t.c + r.b * t.f);
  r.f = -(r.d * t.c + r.e * t.f);
  return r;
}

QString PathData(const QPainterPath& path) {
  QString d;
  d.reserve(path.elementCount() * 14);
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) {
      if (i > 0) d += QLatin1Char('Z');
      d += QLatin1Char('M') + Num(e.x) + QLatin1Char(' ') + Num(e.y);
    } else if (e.isLineTo()) {
      d += QLatin1Char('L') + Num(e.x) + QLatin1Char(' ') + Num(e.y);
    } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
      const QPainterPath::Element c2 = path.elementAt(i + 1), to = path.elementAt(i + 2);
      d += QLatin1Char('C') + Num(e.x) + QLatin1Char(' ') + Num(e.y) + QLatin1Char(' ') + Num(c2.x) +
           QLatin1Char(' ') + Num(c2.y) + QLatin1Char(' ') + Num(to.x) + QLatin1Char(' ') + Num(to.y);
      i += 2;
    }
  }
  if (!d.isEmpty()) d += QLatin1Char('Z');
  return d;
}

// The font size of a text whose capitals are `capHeight` high: the em.
double EmOf(double capHeight) { return capHeight / cad::DraftingFont().capHeight(); }

const QString kFamilies = QStringLiteral("%1, sans-serif").arg(QString::fromLatin1(cad::kDraftingFontFamily));

}  // namespace

SvgBackend::SvgBackend(const QRectF& sheet, QIODevice& out, const QString& title, SvgText text,
                       const QColor& background)
    : out_(out), text_(text) {
  buffer_.reserve(1 << 20);
  const QString w = Num(sheet.width()), h = Num(sheet.height());
  Write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%1mm\" height=\"%2mm\" "
                       "viewBox=\"0 0 %1 %2\">\n<title>%3</title>\n<desc>Вирдал</desc>\n")
            .arg(w, h, Escaped(title)));
  Write(QStringLiteral("<rect width=\"%1\" height=\"%2\" fill=\"%3\"/>\n").arg(w, h, Colour(background)));
  // Inside the group the coordinates are the sheet's own: millimetres, y up.
  Write(QStringLiteral("<g transform=\"matrix(1 0 0 -1 %1 %2)\" fill=\"none\" stroke-linecap=\"round\" "
                       "stroke-linejoin=\"round\">\n")
            .arg(Num(-sheet.left()), Num(sheet.top() + sheet.height())));
}

SvgBackend::~SvgBackend() = default;

void SvgBackend::Write(const QString& s) { buffer_ += s.toUtf8(); }

void SvgBackend::DrawLine(const LinePrim& line) {
  if (line.points.size() < 2) return;
  QString d;
  d.reserve(line.points.size() * 16);
  for (int i = 0; i < line.points.size(); ++i)
    d += (i == 0 ? QLatin1Char('M') : QLatin1Char('L')) + Num(line.points[i].x()) + QLatin1Char(' ') +
         Num(line.points[i].y());
  if (line.closed) d += QLatin1Char('Z');
  Write(QStringLiteral("<path d=\"%1\" stroke=\"%2\" stroke-width=\"%3\"/>\n")
            .arg(d, Colour(line.colour), Num(line.width)));
}

void SvgBackend::FillPolygon(const FillPrim& fill) {
  if (fill.polygon.size() < 3) return;
  QString d;
  for (int i = 0; i < fill.polygon.size(); ++i)
    d += (i == 0 ? QLatin1Char('M') : QLatin1Char('L')) + Num(fill.polygon[i].x()) + QLatin1Char(' ') +
         Num(fill.polygon[i].y());
  Write(QStringLiteral("<path d=\"%1Z\" fill=\"%2\"/>\n").arg(d, Colour(fill.colour)));
}

void SvgBackend::DrawText(const TextPrim& text) {
  const cad::TextLine& line = text.line;
  const QString all = Escaped(QString::fromStdString(line.text));
  if (text_ == SvgText::Outlines) {
    for (const GlyphRun& r : text.runs)
      if (!r.outline.isEmpty())
        Write(QStringLiteral("<path d=\"%1\" fill=\"%2\"/>\n").arg(PathData(r.outline), Colour(r.colour)));
    // The line's text over its outlines, unseen, to be found and copied.
    if (!line.text.empty() && line.advance > 0)
      Write(QStringLiteral("<text transform=\"%1\" font-family=\"%2\" font-size=\"%3\" textLength=\"%4\" "
                           "lengthAdjust=\"spacingAndGlyphs\" xml:space=\"preserve\" fill=\"%5\" "
                           "fill-opacity=\"0\">%6</text>\n")
                .arg(Matrix(TextSpace(line.frame)), kFamilies, Num(EmOf(line.height)), Num(line.advance),
                     Colour(text.colour), all));
    return;
  }
  // Live text: one <text> for the line; runs that differ from the line's own
  // (stacked deviations, other heights or colours) are its <tspan>s.
  if (text.runs.empty()) return;
  const GlyphRun* single = nullptr;
  if (text.runs.size() == 1) single = &text.runs.front();
  const cad::Transform toLine = Inverse(line.frame);
  if (single && single->run.text == line.text) {
    const cad::TextRun& r = single->run;
    Write(QStringLiteral("<text transform=\"%1\" font-family=\"%2\" font-size=\"%3\" textLength=\"%4\" "
                         "lengthAdjust=\"spacingAndGlyphs\" xml:space=\"preserve\" fill=\"%5\">%6</text>\n")
              .arg(Matrix(TextSpace(r.frame)), kFamilies, Num(EmOf(r.height)), Num(r.advance),
                   Colour(single->colour), all));
    return;
  }
  QString spans;
  for (const GlyphRun& g : text.runs) {
    const cad::TextRun& r = g.run;
    if (r.text.empty() || !(r.advance > 0)) continue;
    const cad::Point at = toLine.apply(r.origin());
    spans += QStringLiteral("<tspan x=\"%1\" y=\"%2\" font-size=\"%3\" textLength=\"%4\" "
                            "lengthAdjust=\"spacingAndGlyphs\" fill=\"%5\">%6</tspan>")
                 .arg(Num(at.x), Num(-at.y), Num(EmOf(r.height)), Num(r.advance), Colour(g.colour),
                      Escaped(QString::fromStdString(r.text)));
  }
  Write(QStringLiteral("<text transform=\"%1\" font-family=\"%2\" font-size=\"%3\" xml:space=\"preserve\" "
                       "fill=\"%4\">%5</text>\n")
            .arg(Matrix(TextSpace(line.frame)), kFamilies, Num(EmOf(line.height)), Colour(text.colour), spans));
}

void SvgBackend::Finish() {
  if (finished_) return;
  finished_ = true;
  buffer_ += "</g>\n</svg>\n";
  if (out_.write(buffer_) != buffer_.size()) throw std::runtime_error("Не удалось записать рисунок SVG");
}

}  // namespace virdal::render
