// The windows' pictures, drawn by the engine itself from a reference drill
// (hole 2,5 × 14 mm):
//   drill_views.png  the design window's picture: the four views, each placed
//                    so that its dimension texts lie under the size labels
//                    that the window puts at fixed places over the picture;
//   splash.png       the splash and About windows: the main view and view B.
// Usage: virdal-pictures OUTPUT_FOLDER   (the project keeps them in assets/)

#include "drawing/DrawingScript.h"
#include "cad/render/Frontend.h"
#include "cad/Interpreter.h"
#include "cad/render/RenderBackend.h"
#include "sizing/SizeCalculation.h"
#include "cad/Template.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace virdal;

namespace {

// The design window stretches the picture over 774 × 517 pixels and puts the
// size labels at these places of that area (their upper left corners).
constexpr double kAreaWidth = 774, kAreaHeight = 517;
constexpr int kViewsWidth = 1134, kViewsHeight = 772;
// A label "xxx" in white bold: about this big at the design size.
constexpr double kLabelHalfWidth = 14, kLabelHalfHeight = 7;

struct Label {
  int size;     // n of рn
  double x, y;  // within the picture area, design pixels
};
constexpr Label kLabels[] = {
    {1, 301 - 2, 302 - 18}, {2, 198 - 2, 152 - 18}, {3, 174 - 2, 70 - 18},  {4, 334 - 2, 40 - 18},
    {5, 582 - 2, 120 - 18}, {6, 504 - 2, 70 - 18},  {7, 81 - 2, 120 - 18},  {8, 181 - 2, 95 - 18},
    {9, 254 - 2, 94 - 18},  {10, 447 - 2, 256 - 18}, {11, 126 - 2, 385 - 18}, {12, 327 - 2, 448 - 18},
    {13, 49 - 2, 448 - 18}, {14, 492 - 2, 480 - 18},
};

// The sheet regions of the four views with their dimensions (millimetres,
// from the script's origins and scales) and the sizes whose dimension texts
// each view carries.
struct View {
  const char* name;
  QRectF sheet;  // x, y of the lower left corner, width, height
  std::vector<int> sizes;
};
const std::vector<View> kViews = {
    {"main view", QRectF(135, 395, 510, 125), {2, 3, 4, 5, 6, 7, 8, 9}},
    {"view B", QRectF(375, 205, 390, 110), {1, 10}},
    {"section A-A", QRectF(105, 25, 150, 127), {11, 13}},
    {"section B-B", QRectF(400, 25, 130, 123), {12, 14}},
};

cad::Drawing ReferenceDrawing() {
  cad::Drawing d = cad::MakeTemplate();
  const PartTexts texts{"000.000-01", "Сверло", "Сталь 9ХС", "1050-74", "0,120"};
  cad::RunScript(d, BuildDrawingScript(CalculateSizes(2.5, 14), texts));
  return d;
}

QPointF CentreOf(const cad::TextRun& r) {
  const cad::Point c = r.frame.apply({r.advance / 2, r.height / 2});
  return {c.x, c.y};
}

// The sheet point of the dimension text that shows size n of the reference drill.
QPointF DimensionTextOf(const render::DisplayList& list, int n) {
  std::vector<const cad::TextRun*> texts;
  for (const auto& p : list.items)
    if (const auto* t = std::get_if<render::TextPrim>(&p))
      for (const render::GlyphRun& r : t->runs) texts.push_back(&r.run);
  auto text = [](const cad::TextRun* r) { return QString::fromStdString(r->text); };
  auto origin = [](const cad::TextRun* r) { return QPointF(r->origin().x, r->origin().y); };
  auto find = [&](const QString& wanted, const QString& next, const QRectF& within) -> std::optional<QPointF> {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (text(texts[i]) != wanted || !within.contains(origin(texts[i]))) continue;
      if (!next.isEmpty() && (i + 1 >= texts.size() || text(texts[i + 1]).trimmed() != next)) continue;
      return CentreOf(*texts[i]);
    }
    return std::nullopt;
  };
  const QRectF all(0, 0, 841, 594);
  const QRectF left(0, 0, 300, 200), middle(400, 0, 150, 200);
  const QString d = QString::fromUtf8("Ø");
  std::optional<QPointF> p;
  switch (n) {
    case 1: p = find(d + "2,5", "-0.003", all); break;
    case 2: p = find("28", "+0.5", all); break;
    case 3: p = find("15", "+0.5", all); break;
    case 4: p = find("84h14", {}, all); break;
    case 5: p = find(d + "7,5h6", {}, all); break;
    case 6: p = find(QString::fromUtf8("1,29x45°"), {}, all); break;
    case 7: p = find("1,29", "-0.1", all); break;
    case 8: p = find("1,29", "+0.2", all); break;
    case 9: p = find(QString::fromUtf8("2°±20"), {}, all); break;
    case 10: p = find(QString::fromUtf8("45°±20"), {}, all); break;
    case 11: p = find(QString::fromUtf8("20°±1°"), {}, all); break;
    case 12: p = find(QString::fromUtf8("60°±1°"), {}, all); break;
    case 13: p = find("0,54", "-0.05", left); break;
    // р14 has no dimension of its own: it is the unit of section Б-Б, whose
    // aligned dimension the label sits by.
    case 14: p = find("0,54", "-0.05", middle); break;
  }
  if (!p) throw std::runtime_error("dimension text of size " + std::to_string(n) + " not found");
  return *p;
}

// The map sheet → picture (uniform scale, y turned downwards) that puts the
// given sheet points nearest, in least squares, to the given picture points.
QTransform FitView(const std::vector<QPointF>& sheet, const std::vector<QPointF>& picture) {
  const double n = static_cast<double>(sheet.size());
  QPointF ms, mp;
  for (std::size_t i = 0; i < sheet.size(); ++i) {
    ms += sheet[i] / n;
    mp += picture[i] / n;
  }
  double num = 0, den = 0;
  for (std::size_t i = 0; i < sheet.size(); ++i) {
    const QPointF a = sheet[i] - ms, b = picture[i] - mp;
    num += a.x() * b.x() - a.y() * b.y();
    den += a.x() * a.x() + a.y() * a.y();
  }
  const double s = den > 0 ? num / den : 1;
  return QTransform(s, 0, 0, -s, mp.x() - s * ms.x(), mp.y() + s * ms.y());
}

void DrawView(QPainter& painter, const render::DisplayList& list, const QRectF& sheetRect, const QTransform& t) {
  painter.save();
  painter.setClipRect(t.mapRect(sheetRect));
  render::PainterBackend backend(painter, t, 1.0);
  render::Replay(list, backend);
  painter.restore();
}

QImage DrillViews(const render::DisplayList& list) {
  QImage img(kViewsWidth, kViewsHeight, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  const double kx = kViewsWidth / kAreaWidth, ky = kViewsHeight / kAreaHeight;
  for (const View& v : kViews) {
    std::vector<QPointF> sheet, picture;
    for (int n : v.sizes) {
      sheet.push_back(DimensionTextOf(list, n));
      for (const Label& l : kLabels)
        if (l.size == n) picture.push_back({(l.x + kLabelHalfWidth) * kx, (l.y + kLabelHalfHeight) * ky});
    }
    QTransform t = FitView(sheet, picture);
    // A view that would run off the picture is made smaller about its labels.
    const QRectF bounds = QRectF(0, 0, kViewsWidth, kViewsHeight).adjusted(6, 6, -6, -6);
    const QRectF placed = t.mapRect(v.sheet);
    if (!bounds.contains(placed)) {
      QPointF c;
      for (const QPointF& p : picture) c += p / static_cast<double>(picture.size());
      double k = 1;
      if (placed.left() < bounds.left()) k = std::min(k, (c.x() - bounds.left()) / (c.x() - placed.left()));
      if (placed.right() > bounds.right()) k = std::min(k, (bounds.right() - c.x()) / (placed.right() - c.x()));
      if (placed.top() < bounds.top()) k = std::min(k, (c.y() - bounds.top()) / (c.y() - placed.top()));
      if (placed.bottom() > bounds.bottom()) k = std::min(k, (bounds.bottom() - c.y()) / (placed.bottom() - c.y()));
      t = t * QTransform::fromTranslate(-c.x(), -c.y()) * QTransform::fromScale(k, k) *
          QTransform::fromTranslate(c.x(), c.y());
    }
    DrawView(painter, list, v.sheet, t);
    double worst = 0;
    for (std::size_t i = 0; i < sheet.size(); ++i) {
      const QPointF d = t.map(sheet[i]) - picture[i];
      worst = std::max(worst, std::hypot(d.x() / kx, d.y() / ky));
    }
    std::printf("%-12s %.2f px/mm, farthest dimension text %.0f design px from its label\n", v.name,
                t.m11(), worst);
  }
  painter.end();
  return img;
}

QImage Splash(const render::DisplayList& list) {
  const int w = 1565, h = 771;
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  // The main view across the upper part, view B under it on the right.
  const QRectF main = kViews[0].sheet, viewB = kViews[1].sheet;
  const double sMain = (w - 60) / main.width();
  const QTransform tMain(sMain, 0, 0, -sMain, 30 - sMain * main.left(), 40 + sMain * main.bottom());
  DrawView(painter, list, main, tMain);
  const double sB = std::min((w * 0.5) / viewB.width(), (h - 40 - sMain * main.height() - 80) / viewB.height());
  const QTransform tB(sB, 0, 0, -sB, w - 40 - sB * viewB.right(), h - 30 + sB * viewB.top() - 0);
  DrawView(painter, list, viewB, tB);
  painter.end();
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "Использование: virdal-pictures ПАПКА\n");
    return 2;
  }
  try {
    const cad::Drawing drawing = ReferenceDrawing();
    const render::DisplayList list = render::RenderDrawing(drawing, {});
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QString views = out.filePath("drill_views.png"), splash = out.filePath("splash.png");
    if (!DrillViews(list).save(views) || !Splash(list).save(splash))
      throw std::runtime_error("cannot write into " + out.absolutePath().toStdString());
    std::printf("%s\n%s\n", qPrintable(views), qPrintable(splash));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "virdal-pictures: %s\n", e.what());
    return 1;
  }
}
