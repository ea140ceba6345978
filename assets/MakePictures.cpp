// Draws the placeholder pictures of the windows: drill_views.png (the design
// window: four views with a dimension by every size label), splash.png (the
// splash and About windows: the main view with its dimensions) and icon1.png.
// Usage: virdal-make-pictures OUTPUT_FOLDER

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>

namespace {

const QColor kOutline(20, 20, 20);
const QColor kDimension(0, 90, 170);
const QColor kAxis(190, 40, 40);
const QColor kHatch(110, 110, 110);

QPen Pen(const QColor& c, double w, Qt::PenStyle s = Qt::SolidLine) {
  QPen p(c, w, s, Qt::FlatCap, Qt::MiterJoin);
  return p;
}

void Arrow(QPainter& p, QPointF tip, QPointF from) {
  const QPointF d = tip - from;
  const double len = std::hypot(d.x(), d.y());
  if (len == 0) return;
  const QPointF u = d / len, n(-u.y(), u.x());
  const double a = 7, b = 2.2;
  QPolygonF head{tip, tip - u * a + n * b, tip - u * a - n * b};
  p.save();
  p.setBrush(p.pen().color());
  p.drawPolygon(head);
  p.restore();
}

// A linear dimension between a and b, its line offset to `at`, with the text
// (or, with an empty text, the place a size label covers) at `textAt`.
void Linear(QPainter& p, QPointF a, QPointF b, double at, bool vertical, QPointF textAt,
            const QString& text = {}) {
  p.setPen(Pen(kDimension, 1));
  QPointF da, db;
  if (vertical) {
    da = {at, a.y()};
    db = {at, b.y()};
    p.drawLine(a, da + QPointF(at > a.x() ? 4 : -4, 0));
    p.drawLine(b, db + QPointF(at > b.x() ? 4 : -4, 0));
  } else {
    da = {a.x(), at};
    db = {b.x(), at};
    p.drawLine(a, da + QPointF(0, at > a.y() ? 4 : -4));
    p.drawLine(b, db + QPointF(0, at > b.y() ? 4 : -4));
  }
  p.drawLine(da, db);
  Arrow(p, da, db);
  Arrow(p, db, da);
  // A leader to the text when the text stands beside the dimension.
  const QRectF span = QRectF(da, db).normalized().adjusted(-2, -2, 2, 2);
  if (!span.contains(textAt)) {
    const QPointF end = vertical ? QPointF(at, textAt.y() + 7) : QPointF(textAt.x() + 15, at);
    p.drawLine(vertical ? QPointF(at, std::clamp(textAt.y() + 7, std::min(da.y(), db.y()),
                                                    std::max(da.y(), db.y())))
                        : QPointF(std::clamp(textAt.x() + 15, std::min(da.x(), db.x()),
                                             std::max(da.x(), db.x())),
                                  at),
               end);
  }
  if (!text.isEmpty()) {
    p.setPen(kOutline);
    p.drawText(textAt + QPointF(0, 12), text);
  }
}

void AngleMark(QPainter& p, QPointF centre, double radius, double fromDeg, double spanDeg,
               QPointF textAt, const QString& text = {}) {
  p.setPen(Pen(kDimension, 1));
  const QRectF r(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  p.drawArc(r, int(fromDeg * 16), int(spanDeg * 16));
  auto at = [&](double deg) {
    const double t = deg * M_PI / 180;
    return centre + QPointF(radius * std::cos(t), -radius * std::sin(t));
  };
  Arrow(p, at(fromDeg), at(fromDeg + 8));
  Arrow(p, at(fromDeg + spanDeg), at(fromDeg + spanDeg - 8));
  if (!text.isEmpty()) {
    p.setPen(kOutline);
    p.drawText(textAt + QPointF(0, 12), text);
  }
}

void Axis(QPainter& p, QPointF a, QPointF b) {
  QPen pen = Pen(kAxis, 1, Qt::CustomDashLine);
  pen.setDashPattern({14, 3, 2, 3});
  p.setPen(pen);
  p.drawLine(a, b);
}

// The main view of the drill: axis at y, the tip at x0, the shank's end at x1.
void MainView(QPainter& p, double x0, double x1, double y, double work, double shank,
              double tipHalf, double bodyHalf) {
  const double xs = x0 + work;  // where the shank begins
  p.setPen(Pen(kOutline, 2.2));
  QPainterPath half;
  half.moveTo(x0, y - tipHalf);
  half.lineTo(x0 + 14, y - bodyHalf);
  half.lineTo(xs - 10, y - bodyHalf);
  half.quadTo(xs, y - bodyHalf, xs + 8, y - shank);
  half.lineTo(x1 - 10, y - shank);
  half.lineTo(x1, y - shank + 10);
  half.lineTo(x1, y);
  p.drawPath(half);
  QTransform mirror(1, 0, 0, -1, 0, 2 * y);
  p.drawPath(mirror.map(half));
  p.drawLine(QPointF(x0, y - tipHalf), QPointF(x0, y + tipHalf));
  p.drawLine(QPointF(x1 - 10, y - shank), QPointF(x1 - 10, y + shank));
  // The flutes: helical edges of the working part.
  p.setPen(Pen(kOutline, 1.3));
  for (double x = x0 + 22; x < xs - 20; x += 34) {
    QPainterPath flute;
    flute.moveTo(x, y - bodyHalf);
    flute.cubicTo(x + 10, y - bodyHalf / 2, x + 14, y + bodyHalf / 2, x + 24, y + bodyHalf);
    p.drawPath(flute);
  }
  Axis(p, QPointF(x0 - 15, y), QPointF(x1 + 15, y));
}

void Caption(QPainter& p, QPointF at, const QString& text) {
  p.setPen(kOutline);
  p.drawText(at, text);
}

// The section of the working part: a circle with two flutes.
void Section(QPainter& p, QPointF c, double r, bool hatch) {
  QPainterPath body;
  body.addEllipse(c, r, r);
  QPainterPath flutes;
  flutes.addEllipse(c + QPointF(-r * 0.55, -r * 0.55), r * 0.5, r * 0.5);
  flutes.addEllipse(c + QPointF(r * 0.55, r * 0.55), r * 0.5, r * 0.5);
  const QPainterPath solid = body.subtracted(flutes);
  if (hatch) {
    p.save();
    p.setClipPath(solid);
    p.setPen(Pen(kHatch, 0.8));
    for (double d = -2 * r; d < 2 * r; d += 6)
      p.drawLine(QPointF(c.x() + d - r, c.y() + r), QPointF(c.x() + d + r, c.y() - r));
    p.restore();
  }
  p.setPen(Pen(kOutline, 2));
  p.setBrush(Qt::NoBrush);
  p.drawPath(solid);
  Axis(p, c + QPointF(-r - 10, 0), c + QPointF(r + 10, 0));
  Axis(p, c + QPointF(0, -r - 10), c + QPointF(0, r + 10));
}

// The design window's picture, in its 774 × 517 design space: every size
// label's place (x - 2, y - 18 of the window) sits on its dimension.
void DrawingViews(QPainter& p) {
  p.fillRect(QRectF(0, 0, 774, 517), Qt::white);
  QFont f("DejaVu Sans");
  f.setPixelSize(12);
  p.setFont(f);
  // Main view: tip at 70, shank's end at 590, axis at 110.
  MainView(p, 70, 590, 110, 230, 36, 10, 18);
  Linear(p, {70, 100}, {590, 74}, 30, false, {332, 22});          // р4: overall length
  Linear(p, {70, 100}, {280, 92}, 62, false, {172, 52});          // р3: flute length
  Linear(p, {580, 74}, {590, 84}, 62, false, {502, 52});          // р6: chamfer
  Linear(p, {166, 92}, {196, 92}, 86, false, {179, 77});          // р8: edge of the flute end
  Linear(p, {240, 92}, {272, 92}, 86, false, {252, 76});          // р9: run-out
  Linear(p, {70, 128}, {300, 146}, 142, false, {196, 134});       // р2: working part
  Linear(p, {70, 100}, {70, 120}, 58, true, {79, 102});           // р7: the tip's flat
  Linear(p, {590, 74}, {590, 146}, 616, true, {580, 102});        // р5: shank diameter

  // View B: the end of the drill, its point angle and diameter.
  const QPointF b(410, 250);
  p.setPen(Pen(kOutline, 2.2));
  p.drawLine(b + QPointF(-90, -40), b + QPointF(0, 0));
  p.drawLine(b + QPointF(-90, 40), b + QPointF(0, 0));
  p.drawLine(b + QPointF(-90, -40), b + QPointF(-150, -40));
  p.drawLine(b + QPointF(-90, 40), b + QPointF(-150, 40));
  Axis(p, b + QPointF(-170, 0), b + QPointF(80, 0));
  AngleMark(p, b, 50, 154, 52, {445, 238});                       // р10: point angle
  p.setPen(Pen(kDimension, 1));
  p.drawLine(b + QPointF(-45, -18), b + QPointF(-8, -32));
  p.drawLine(b + QPointF(-8, -32), QPointF(443, 218));
  Linear(p, b + QPointF(-110, -40), b + QPointF(-110, 40), 300, true, {299, 284});  // р1
  Caption(p, b + QPointF(-70, -60), "B (M10:1)");

  // Section A-A with its angle and web.
  const QPointF a(120, 430);
  Section(p, a, 48, true);
  p.setPen(Pen(kDimension, 1));
  AngleMark(p, a, 66, 70, 40, {124, 367});                        // р11
  Linear(p, a + QPointF(-10, -6), a + QPointF(-10, 6), 36, true, {47, 430});  // р13: web
  Caption(p, a + QPointF(-40, 72), "A-A (M20:1)");

  // Section Б-Б with its angle and land.
  const QPointF c(420, 440);
  Section(p, c, 44, true);
  AngleMark(p, c, 62, 150, 60, {325, 430});                       // р12
  Linear(p, c + QPointF(40, 16), c + QPointF(58, 30), 478, false, {490, 462});  // р14: land
  Caption(p, c + QPointF(-40, 70), "Б-Б (M20:1)");

  // The title block's corner.
  p.setPen(Pen(kOutline, 1.5));
  p.drawRect(QRectF(590, 420, 176, 90));
  p.drawLine(QPointF(590, 450), QPointF(766, 450));
  p.drawLine(QPointF(690, 420), QPointF(690, 510));
  Caption(p, {600, 440}, "Сверло");
  Caption(p, {600, 470}, "Сталь 9ХС");
}

// The splash picture: the main view of the drill for a 10 × 50 mm hole.
void SplashView(QPainter& p, double w, double h) {
  p.fillRect(QRectF(0, 0, w, h), Qt::white);
  p.scale(w / 774.0, h / 380.0);
  QFont f("DejaVu Sans");
  f.setPixelSize(13);
  p.setFont(f);
  p.translate(0, 80);
  MainView(p, 70, 590, 110, 230, 36, 10, 18);
  Linear(p, {70, 100}, {590, 74}, 30, false, {310, 14}, "300");
  Linear(p, {70, 100}, {280, 92}, 62, false, {150, 46}, "52,63");
  Linear(p, {70, 128}, {300, 146}, 176, false, {170, 178}, "100");
  Linear(p, {590, 74}, {590, 146}, 630, true, {636, 102}, "%%c30h6");
  Linear(p, {70, 100}, {70, 120}, 40, true, {4, 96}, "4,62");
}

QImage Render(int w, int h, const std::function<void(QPainter&)>& draw) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  draw(p);
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fputs("usage: virdal-make-pictures OUTPUT_FOLDER\n", stderr);
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  const QImage views = Render(1134, 772, [](QPainter& p) {
    p.scale(1134.0 / 774.0, 772.0 / 517.0);
    DrawingViews(p);
  });
  const QImage splash = Render(1565, 771, [](QPainter& p) { SplashView(p, 1565, 771); });
  const QImage icon = Render(64, 64, [](QPainter& p) {
    p.fillRect(QRect(0, 0, 64, 64), QColor(0, 60, 120));
    p.setPen(Pen(Qt::white, 3));
    p.drawLine(QPointF(8, 32), QPointF(20, 24));
    p.drawLine(QPointF(8, 32), QPointF(20, 40));
    p.drawLine(QPointF(20, 24), QPointF(56, 24));
    p.drawLine(QPointF(20, 40), QPointF(56, 40));
    p.drawLine(QPointF(56, 24), QPointF(56, 40));
    p.setPen(Pen(Qt::white, 1.5));
    for (int x = 22; x < 40; x += 7) p.drawLine(QPointF(x, 24), QPointF(x + 6, 40));
  });
  const bool ok = views.save(out.filePath("drill_views.png")) &&
                  splash.save(out.filePath("splash.png")) && icon.save(out.filePath("icon1.png"));
  return ok ? 0 : 1;
}
