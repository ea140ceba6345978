// Draws the program's icon ICON1 (icon1.png): a twist drill in white on blue.
// The pictures of the windows are the engine's renderings (virdal-pictures).
// Usage: virdal-make-icon OUTPUT_FOLDER

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <functional>
#include <cstdio>

namespace {

QPen Pen(const QColor& c, double w) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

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
    std::fputs("usage: virdal-make-icon OUTPUT_FOLDER\n", stderr);
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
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
  return icon.save(out.filePath("icon1.png")) ? 0 : 1;
}
