// The renderer on small hand-made drawings: what reaches the backends and what
// comes out of each file format.

#include "DrawingFont.h"
#include "Frontend.h"
#include "LinePattern.h"
#include "Palette.h"
#include "RenderBackend.h"
#include "RenderFiles.h"
#include "SmallDrawing.h"
#include "TextLayout.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cmath>

using namespace virdal;
using namespace virdal::render;
using virdal::fixtures::On;
using virdal::fixtures::SmallDrawing;

namespace {

double Length(const QPolygonF& p) {
  double l = 0;
  for (int i = 1; i < p.size(); ++i) l += QLineF(p[i - 1], p[i]).length();
  return l;
}

// Darkest pixel count in a sheet rectangle (mm) of an image of the sheet.
int InkIn(const QImage& img, const QRectF& sheetRect, double dpi, const QRectF& sheet = {0, 0, 841, 594}) {
  const double k = dpi / 25.4;
  const int x0 = static_cast<int>((sheetRect.left() - sheet.left()) * k);
  const int x1 = static_cast<int>((sheetRect.right() - sheet.left()) * k);
  const int y0 = static_cast<int>((sheet.bottom() - sheetRect.bottom()) * k);
  const int y1 = static_cast<int>((sheet.bottom() - sheetRect.top()) * k);
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(img.height(), y1); ++y)
    for (int x = std::max(0, x0); x < std::min(img.width(), x1); ++x)
      if (qGray(img.pixel(x, y)) < 160) ++n;
  return n;
}

}  // namespace

TEST(LinePattern, DashesFollowThePatternAcrossVertices) {
  // 12 dash, 3 gap, dot (0.5), 3 gap: period 18.5, on an L of 20 + 20.
  const QPolygonF l{QPointF(0, 0), QPointF(20, 0), QPointF(20, 20)};
  const auto dashes = DashPolyline(l, {12, -3, 0, -3}, 0.5);
  ASSERT_EQ(dashes.size(), 5u);
  EXPECT_NEAR(Length(dashes[0]), 12, 1e-9);
  EXPECT_NEAR(Length(dashes[1]), 0.5, 1e-9);  // the dot at 15 … 15.5
  // The second long dash starts at 18.5 and turns the corner at 20.
  EXPECT_EQ(dashes[2].size(), 3);
  EXPECT_NEAR(Length(dashes[2]), 12, 1e-9);
  EXPECT_EQ(dashes[2][1], QPointF(20, 0));
  double drawn = 0;
  for (const auto& d : dashes) drawn += Length(d);
  EXPECT_NEAR(drawn, 12 + 0.5 + 12 + 0.5 + 3, 1e-9);  // 40 = 2 periods of 18.5 + a dash of 3
}

TEST(LinePattern, SolidWhenShorterThanAPeriodOrWithoutDashes) {
  const QPolygonF shortLine{QPointF(0, 0), QPointF(10, 0)};
  struct Case {
    std::vector<double> pattern;
    QPolygonF line;
  } cases[] = {
      {{12, -3, 0, -3}, shortLine},                  // shorter than a period: solid
      {{}, QPolygonF{QPointF(0, 0), QPointF(100, 0)}},  // continuous
      {{-5, -5}, QPolygonF{QPointF(0, 0), QPointF(100, 0)}},  // gaps only
  };
  for (const Case& c : cases) {
    const auto dashes = DashPolyline(c.line, c.pattern);
    ASSERT_EQ(dashes.size(), 1u);
    EXPECT_EQ(dashes[0], c.line);
  }
}

TEST(Palette, PaperIsBlackOnWhiteAndKeepsColoursReadable) {
  EXPECT_EQ(SchemeColour(7, ColourScheme::Paper), QColor(Qt::black));
  EXPECT_EQ(SchemeColour(7, ColourScheme::Screen), QColor(Qt::white));
  EXPECT_EQ(Background(ColourScheme::Paper), QColor(Qt::white));
  EXPECT_LT(qGray(Background(ColourScheme::Screen).rgb()), 80);
  for (int aci : {1, 2, 3, 4, 5, 6, 9, 11, 50, 254}) {
    const QColor c = SchemeColour(aci, ColourScheme::Paper);
    const double lum = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
    EXPECT_LE(lum, 0.43) << "ACI " << aci;
    // The hue stays: a darkened colour is the same colour, only darker.
    if (AciColour(aci).hsvSaturation() > 0) {
      EXPECT_EQ(c.hsvHue(), AciColour(aci).hsvHue()) << "ACI " << aci;
    }
  }
  const QColor green = SchemeColour(3, ColourScheme::Paper);
  EXPECT_GT(green.green(), 120);
  EXPECT_EQ(green.red(), 0);
  // A few fixed points of the colour index.
  EXPECT_EQ(AciColour(1), QColor(255, 0, 0));
  EXPECT_EQ(AciColour(10), QColor(255, 0, 0));
  EXPECT_EQ(AciColour(8), QColor(128, 128, 128));
  EXPECT_EQ(AciColour(250), QColor(51, 51, 51));
}

TEST(TextLayout, StackedDeviationSitsAboveAndBelowTheMiddleOfTheValue) {
  cad::MText m;
  m.insert = {0, 0};
  m.height = 5;
  m.attachment = cad::Attachment::BottomLeft;
  m.text = "30{}{\\H0.71x;\\C3;\\S +0.5^-0.1;}";
  const auto runs = LayoutMText(m, 1, [](int aci) { return aci == 3 ? QColor(Qt::green) : QColor(Qt::black); });
  ASSERT_EQ(runs.size(), 3u);
  const TextPrim& value = runs[0];
  const TextPrim& upper = runs[1];
  const TextPrim& lower = runs[2];
  EXPECT_EQ(value.text, "30");
  EXPECT_EQ(upper.text, " +0.5");
  EXPECT_EQ(lower.text, "-0.1");
  EXPECT_NEAR(upper.height, 5 * 0.71, 1e-9);
  EXPECT_EQ(upper.colour, QColor(Qt::green));
  EXPECT_EQ(value.colour, QColor(Qt::black));
  // Both parts start right after the value, one over the other.
  EXPECT_NEAR(upper.origin.x(), TextWidth("30", 5), 1e-9);
  EXPECT_NEAR(lower.origin.x(), upper.origin.x(), 1e-9);
  EXPECT_GT(upper.origin.y(), value.origin.y() + 5 / 2.0);
  EXPECT_LT(lower.origin.y() + lower.height, value.origin.y() + 5 / 2.0);
  // Bottom attachment: the lowest ink (the lower part) rests on the insertion point.
  EXPECT_NEAR(lower.origin.y(), 0, 1e-9);
}

TEST(TextLayout, AttachmentAndLineBreaks) {
  cad::MText m;
  m.insert = {100, 50};
  m.height = 3;
  m.text = "AB\\PCD";
  const auto colour = [](int) { return QColor(Qt::black); };
  struct Case {
    cad::Attachment att;
    double firstBaseline;  // relative to the insertion point
    double xOfFirst;       // of the first line's start, relative
  };
  const double w = TextWidth("AB", 3);
  const double spacing = 5.0;  // 5/3 of the height
  for (const Case& c : {Case{cad::Attachment::TopLeft, -3, 0}, Case{cad::Attachment::BottomRight, spacing, -w},
                        Case{cad::Attachment::MiddleCentre, (spacing - 3) / 2, -w / 2}}) {
    m.attachment = c.att;
    const auto runs = LayoutMText(m, 1, colour);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(runs[0].origin.y() - 50, c.firstBaseline, 1e-9) << static_cast<int>(c.att);
    EXPECT_NEAR(runs[0].origin.x() - 100, c.xOfFirst, 1e-9) << static_cast<int>(c.att);
    EXPECT_NEAR(runs[0].origin.y() - runs[1].origin.y(), spacing, 1e-9);
  }
  // Rotated by 90°: the second line lies to the right of the first.
  m.attachment = cad::Attachment::TopLeft;
  m.rotation = 90;
  const auto runs = LayoutMText(m, 1, colour);
  EXPECT_NEAR(runs[1].origin.x() - runs[0].origin.x(), spacing, 1e-9);
  EXPECT_NEAR(runs[1].origin.y(), runs[0].origin.y(), 1e-9);
}

TEST(Frontend, ResolvesLayersLineTypesWeightsAndPlotting) {
  const cad::Drawing d = SmallDrawing();
  const DisplayList paper = RenderDrawing(d, {});
  int thick = 0, redDashes = 0, fills = 0, yellowish = 0, hidden = 0;
  QStringList texts;
  for (const Primitive& p : paper.items) {
    if (const auto* l = std::get_if<LinePrim>(&p)) {
      if (l->width == 0.5 && l->colour == QColor(Qt::black)) ++thick;
      if (l->colour.red() > 0 && l->colour.green() == 0 && l->colour.blue() == 0) ++redDashes;
      if (l->colour.red() > 0 && l->colour.green() > 0 && l->colour.blue() == 0) ++yellowish;
      if (l->points.front().y() == 500) ++hidden;
    } else if (std::get_if<FillPrim>(&p)) {
      ++fills;
    } else {
      texts << std::get<TextPrim>(p).text;
    }
  }
  EXPECT_EQ(thick, 2);
  EXPECT_GT(redDashes, 10);  // the axis, cut into dashes and dots
  EXPECT_EQ(yellowish, 1);
  EXPECT_EQ(fills, 2);       // two arrowheads
  EXPECT_EQ(hidden, 0);      // not plotted on paper
  EXPECT_TRUE(texts.contains(QString::fromUtf8("Ø2,5 45° ±20 Сверло"))) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains(" +0.5"));
  EXPECT_TRUE(texts.contains("-0.1"));

  RenderOptions screen;
  screen.scheme = ColourScheme::Screen;
  screen.skipNonPlotting = false;
  int white = 0;
  for (const Primitive& p : RenderDrawing(d, screen).items)
    if (const auto* l = std::get_if<LinePrim>(&p); l && l->colour == QColor(Qt::white)) ++white;
  EXPECT_GE(white, 2);
}

TEST(Frontend, BlocksTakeTheInsertsPlaceLayerAndColour) {
  cad::Drawing d;
  d.layers.push_back({"0", 7, "Continuous", 25, true});
  d.layers.push_back({"Text", 5, "Continuous", 35, true});
  cad::Block b;
  b.name = "mark";
  b.base = {1, 0};
  b.entities.push_back(On("0", cad::Line{{1, 0}, {11, 0}}));
  cad::Text t;
  t.insert = {1, 0};
  t.height = 2;
  t.text = "Ra";
  b.entities.push_back(On("0", t));
  d.blocks.push_back(b);
  cad::Insert ins;
  ins.block = "mark";
  ins.insert = {100, 100};
  ins.rotation = 90;
  ins.xScale = ins.yScale = 2;
  d.add(On("Text", ins));
  const DisplayList list = RenderDrawing(d, {});
  ASSERT_EQ(list.items.size(), 2u);
  const auto& line = std::get<LinePrim>(list.items[0]);
  EXPECT_NEAR(line.points[0].x(), 100, 1e-9);
  EXPECT_NEAR(line.points[1].x(), 100, 1e-9);
  EXPECT_NEAR(line.points[1].y(), 120, 1e-9);
  EXPECT_EQ(line.colour, SchemeColour(5, ColourScheme::Paper));
  EXPECT_DOUBLE_EQ(line.width, 0.35);
  const auto& text = std::get<TextPrim>(list.items[1]);
  EXPECT_NEAR(text.rotation, 90, 1e-9);
  EXPECT_NEAR(text.height, 4, 1e-9);
  EXPECT_NEAR(text.origin.x(), 100, 1e-9);
}

TEST(Frontend, SelfInsertingBlockStops) {
  cad::Drawing d;
  cad::Block b;
  b.name = "loop";
  cad::Insert self;
  self.block = "loop";
  b.entities.push_back(On("0", self));
  b.entities.push_back(On("0", cad::Line{{0, 0}, {1, 1}}));
  d.blocks.push_back(b);
  d.add(On("0", self));
  const DisplayList list = RenderDrawing(d, {});
  EXPECT_GT(list.items.size(), 0u);
  EXPECT_LE(list.items.size(), 20u);
}

class RenderFilesTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  cad::Drawing drawing = SmallDrawing();
  QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

TEST_F(RenderFilesTest, PngHasTheSheetSizeAndInkWhereTheLinesAre) {
  const QString path = Path("лист.png");
  WritePng(drawing, path, 100);
  QImage img(path);
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.width(), static_cast<int>(std::ceil(841 * 100 / 25.4)));
  EXPECT_EQ(img.height(), static_cast<int>(std::ceil(594 * 100 / 25.4)));
  EXPECT_EQ(img.pixel(5, 5), qRgb(255, 255, 255));
  EXPECT_GT(InkIn(img, {150, 98, 200, 4}, 100), 100);  // the thick bottom line
  EXPECT_GT(InkIn(img, {495, 298, 150, 10}, 100), 300);  // the text
  EXPECT_EQ(InkIn(img, {600, 450, 200, 100}, 100), 0);   // nothing where nothing is
  // The palette keeps the drawing's own colours exact: the green dimension.
  const QRgb green = SchemeColour(3, ColourScheme::Paper).rgb();
  int greenPixels = 0;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) == green) ++greenPixels;
  EXPECT_GT(greenPixels, 20);  // the arrowheads at least: thin lines are all antialiased
}

TEST_F(RenderFilesTest, SvgParsesAndKeepsTextsAsTexts) {
  const QString path = Path("sheet.svg");
  WriteSvg(drawing, path);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&f);
  QString svgWidth;
  QStringList texts;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("svg")) svgWidth = xml.attributes().value("width").toString();
    if (xml.name() == QLatin1String("text")) texts << xml.readElementText().trimmed();
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(svgWidth, "841mm");
  // Qt writes a run as several <text> pieces where the script changes
  // between Latin and Cyrillic; they follow each other.
  EXPECT_TRUE(texts.join(' ').contains(QString::fromUtf8("Ø2,5 45° ±20 Сверло")))
      << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains("+0.5"));
  EXPECT_TRUE(texts.contains("-0.1"));
}

TEST_F(RenderFilesTest, PdfIsOneA1LandscapePage) {
  const QString path = Path("sheet.pdf");
  WritePdf(drawing, path);
  QProcess info;
  info.start("pdfinfo", {path});
  ASSERT_TRUE(info.waitForFinished(20000)) << "pdfinfo (poppler-utils) is needed";
  const QString out = QString::fromUtf8(info.readAllStandardOutput());
  EXPECT_TRUE(out.contains(QRegularExpression("Pages:\\s+1\\n"))) << out.toStdString();
  // 841 × 594 mm in points.
  const auto m = QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+) pts").match(out);
  ASSERT_TRUE(m.hasMatch()) << out.toStdString();
  EXPECT_NEAR(m.captured(1).toDouble(), 841 / 25.4 * 72, 1.5);
  EXPECT_NEAR(m.captured(2).toDouble(), 594 / 25.4 * 72, 1.5);
}

TEST_F(RenderFilesTest, AFailedWriteLeavesTheEarlierFileAndSaysWhy) {
  const QString path = Path("keep.png");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier");
  }
  try {
    WritePng(drawing, path, 5000);
    FAIL() << "no error for an absurd resolution";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("Разрешение"), std::string::npos);
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "earlier");

  // A folder that does not exist: a Russian message naming the file.
  try {
    WriteSvg(drawing, Path("нет/такой/папки.svg"));
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("папки.svg"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(WriteRendered(drawing, Path("sheet.bmp")));
  EXPECT_FALSE(QFile::exists(Path("sheet.bmp")));
}
