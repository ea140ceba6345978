// A hatch drawn by the renderer: its lines inside its boundary only, in PNG
// (pixels sampled) and in SVG (paths read).

#include "Frontend.h"
#include "RenderFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using namespace virdal;

namespace {

// A triangle (100,100) (300,100) (100,300) hatched with ANSI31 at scale 2
// (lines 6,35 mm apart at 45°), nothing else on the sheet.
cad::Drawing HatchedTriangle() {
  cad::Drawing d;
  d.layers.push_back(cad::Layer{"0"});
  cad::Hatch h;
  h.loops = {{{100, 100}, {300, 100}, {100, 300}}};
  h.scale = 2;
  h.lines = cad::HatchPatternLines("ANSI31", h.scale, 0);
  cad::Entity e;
  e.shape = h;
  d.add(e);
  return d;
}

constexpr double kDpi = 50;

bool Dark(const QImage& img, double x, double y) {
  const double k = kDpi / 25.4;
  const int px = static_cast<int>(x * k), py = static_cast<int>((594 - y) * k);
  return px >= 0 && py >= 0 && px < img.width() && py < img.height() && qGray(img.pixel(px, py)) < 170;
}

TEST(HatchRender, PngHasTheLinesInsideTheBoundaryOnly) {
  QTemporaryDir dir;
  const QString path = dir.filePath("h.png");
  render::WritePng(HatchedTriangle(), path, kDpi);
  const QImage img(path);
  ASSERT_FALSE(img.isNull());
  int inside = 0, insideSamples = 0, outside = 0;
  for (double x = 0; x < 841; x += 0.5)
    for (double y = 0; y < 594; y += 0.5) {
      // Well inside the triangle, or clear of it by more than a pixel and a line.
      const bool in = x > 103 && y > 103 && x + y < 396;
      const bool out = x < 97 || y < 97 || x + y > 404;
      if (in) {
        ++insideSamples;
        inside += Dark(img, x, y);
      } else if (out) {
        outside += Dark(img, x, y);
      }
    }
  EXPECT_EQ(outside, 0);
  // Lines 6,35 mm apart, a pixel (0,5 mm) and a stroke wide: a tenth to a third of the area inked.
  EXPECT_GT(inside, insideSamples / 12);
  EXPECT_LT(inside, insideSamples / 3);
  // Along the horizontal through the middle the lines come every 6,35·√2 mm.
  int runs = 0;
  bool was = false;
  for (double x = 101; x < 199; x += 0.1) {
    const bool now = Dark(img, x, 150);
    runs += now && !was;
    was = now;
  }
  EXPECT_NEAR(runs, 98 / (6.35 * std::sqrt(2.0)), 1.5);
}

TEST(HatchRender, SvgPathsAreHatchLinesWithinTheBoundary) {
  QTemporaryDir dir;
  const QString path = dir.filePath("h.svg");
  render::WriteSvg(HatchedTriangle(), path);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&f);
  const QRegularExpression segment(QStringLiteral("^M([-0-9.]+) ([-0-9.]+)L([-0-9.]+) ([-0-9.]+)$"));
  int lines = 0;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("path")) continue;
    const QString d = xml.attributes().value(QLatin1String("d")).toString();
    if (!xml.attributes().hasAttribute(QLatin1String("stroke"))) continue;
    const QRegularExpressionMatch m = segment.match(d);
    ASSERT_TRUE(m.hasMatch()) << d.toStdString();
    const double x1 = m.captured(1).toDouble(), y1 = m.captured(2).toDouble();
    const double x2 = m.captured(3).toDouble(), y2 = m.captured(4).toDouble();
    // At 45°, both ends on the triangle's edges.
    EXPECT_NEAR(x2 - x1, y2 - y1, 3e-3) << d.toStdString();
    for (const auto& [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
      EXPECT_GE(x, 100 - 3e-3);
      EXPECT_GE(y, 100 - 3e-3);
      EXPECT_LE(x + y, 400 + 3e-3);
      const bool onEdge = std::abs(x - 100) < 3e-3 || std::abs(y - 100) < 3e-3 || std::abs(x + y - 400) < 3e-3;
      EXPECT_TRUE(onEdge) << x << " " << y;
    }
    ++lines;
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  // Across the triangle (200·√2 mm along the hypotenuse, which the lines
  // meet square): one line every 6,35 mm.
  EXPECT_NEAR(lines, 200 * std::sqrt(2.0) / 6.35, 1.5);
}

}  // namespace
