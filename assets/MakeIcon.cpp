// Draws the program's icon ICON1 (icon1.png): a twist drill in white on blue.
// The pictures of the windows are the engine's renderings (virdal-pictures).
// Usage: virdal-make-icon OUTPUT_FOLDER [SIZE…]
// With sizes, it draws the icon at each size in pixels as virdal-SIZE.png
// (the Linux package's icon theme sizes) instead of icon1.png.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <functional>
#include <cstdio>
#include <cstdlib>

namespace {

QPen Pen(const QColor& c, double w) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Draws on a canvas of w × h design units, scaled to `size` pixels wide.
QImage Render(int w, int h, int size, const std::function<void(QPainter&)>& draw) {
  QImage img(size, size * h / w, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(double(size) / w, double(size) / w);
  draw(p);
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fputs("usage: virdal-make-icon OUTPUT_FOLDER [SIZE…]\n", stderr);
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  const auto draw = [](QPainter& p) {
    p.fillRect(QRect(0, 0, 64, 64), QColor(0, 60, 120));
    p.setPen(Pen(Qt::white, 3));
    p.drawLine(QPointF(8, 32), QPointF(20, 24));
    p.drawLine(QPointF(8, 32), QPointF(20, 40));
    p.drawLine(QPointF(20, 24), QPointF(56, 24));
    p.drawLine(QPointF(20, 40), QPointF(56, 40));
    p.drawLine(QPointF(56, 24), QPointF(56, 40));
    p.setPen(Pen(Qt::white, 1.5));
    for (int x = 22; x < 40; x += 7) p.drawLine(QPointF(x, 24), QPointF(x + 6, 40));
  };
  if (argc == 2) return Render(64, 64, 64, draw).save(out.filePath("icon1.png")) ? 0 : 1;
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 8 || size > 1024) {
      std::fprintf(stderr, "virdal-make-icon: size %s: 8 to 1024 pixels\n", argv[i]);
      return 2;
    }
    if (!Render(64, 64, size, draw).save(out.filePath(QStringLiteral("virdal-%1.png").arg(size)))) return 1;
  }
  return 0;
}
