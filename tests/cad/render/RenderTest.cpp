// The renderer on small hand-made drawings: what reaches the backends and what
// comes out of each file format.

#include "cad/render/Frontend.h"
#include "cad/render/LinePattern.h"
#include "cad/render/Palette.h"
#include "cad/render/RenderBackend.h"
#include "cad/render/RenderFiles.h"
#include "tests/support/SmallDrawing.h"
#include "cad/render/SvgWriter.h"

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

// A line clipped before it is dashed keeps the dashes the whole line has,
// cut at the clip's edges: the same pattern phase wherever the clip starts.
TEST(LinePattern, ClippedDashesAreTheWholeLinesDashesInsideTheClip) {
  const std::vector<double> pattern{12, -3, 0, -3};  // period 18.5
  const QPolygonF line{QPointF(-1000, 0), QPointF(0, 0), QPointF(1000, 0)};
  // The whole line's dashes as x ranges.
  std::vector<std::pair<double, double>> whole;
  for (const QPolygonF& d : DashPolyline(line, pattern, 0.5)) whole.emplace_back(d.front().x(), d.back().x());
  // Clips that start inside a dash, inside a gap, on a dash's end, and one
  // wholly inside a dash.
  for (const QRectF clip : {QRectF(-5, -1, 100, 2), QRectF(13.5, -1, 40, 2), QRectF(-988, -1, 37, 2),
                            QRectF(19, -1, 2, 2)}) {
    std::vector<std::pair<double, double>> expected;
    for (const auto& [a, b] : whole) {
      const double lo = std::max(a, clip.left()), hi = std::min(b, clip.right());
      if (hi > lo + 1e-9) expected.emplace_back(lo, hi);
    }
    const auto clipped = DashPolyline(line, pattern, 0.5, clip, 1000);
    ASSERT_EQ(clipped.size(), expected.size()) << clip.left();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NEAR(clipped[i].front().x(), expected[i].first, 1e-6) << clip.left() << " #" << i;
      EXPECT_NEAR(clipped[i].back().x(), expected[i].second, 1e-6) << clip.left() << " #" << i;
    }
  }
  // Nothing of a line outside the clip; a polyline that leaves the clip and
  // comes back is two pieces, each starting where it is along the line.
  EXPECT_TRUE(DashPolyline(line, pattern, 0.5, QRectF(0, 10, 5, 5), 1000).empty());
  const QPolygonF out{QPointF(0, 0), QPointF(10, 0), QPointF(10, 100), QPointF(20, 100), QPointF(20, 0),
                      QPointF(30, 0)};
  const auto pieces = ClipPolyline(out, QRectF(-1, -1, 40, 11));
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].points, (QPolygonF{QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)}));
  EXPECT_NEAR(pieces[1].start, 10 + 100 + 10 + 90, 1e-9);
  EXPECT_EQ(pieces[1].points, (QPolygonF{QPointF(20, 10), QPointF(20, 0), QPointF(30, 0)}));
}

// A line of any length costs what is seen of it; a pattern too fine to show
// within the dash budget draws the visible part solid.
TEST(LinePattern, HugeLinesAndFinePatternsStayBounded) {
  const QPolygonF huge{QPointF(-1e12, 300), QPointF(1e12, 300)};
  const QRectF clip(-841, -594, 3 * 841, 3 * 594);
  const auto dashes = DashPolyline(huge, {20, -3, 1, -3}, 0.5, clip, 20'000);
  EXPECT_GE(dashes.size(), 2 * std::size_t(3 * 841 / 27));
  EXPECT_LE(dashes.size(), 2 * std::size_t(3 * 841 / 27) + 4);
  // (Points 10¹² from the line's ends are exact to some 10⁻⁴.)
  for (const QPolygonF& d : dashes)
    for (const QPointF& p : d) EXPECT_TRUE(clip.adjusted(-1e-3, -1e-3, 1e-3, 1e-3).contains(p));
  const auto fine = DashPolyline(huge, {1e-6, -1e-6}, 1e-6, clip, 20'000);
  ASSERT_EQ(fine.size(), 1u);
  EXPECT_NEAR(fine[0].front().x(), -841, 1e-3);
  EXPECT_NEAR(fine[0].back().x(), 2 * 841, 1e-3);
  // Points that are not numbers draw nothing.
  const double nan = std::nan("");
  EXPECT_TRUE(ClipPolyline(QPolygonF{QPointF(nan, 0), QPointF(1, 1)}, clip).empty());
  EXPECT_TRUE(DashPolyline(QPolygonF{QPointF(0, 0), QPointF(HUGE_VAL, 0)}, {20, -3}, 0.5, clip, 100).empty());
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
      texts << std::get<TextPrim>(p).text();
    }
  }
  EXPECT_EQ(thick, 2);
  EXPECT_GT(redDashes, 10);  // the axis, cut into dashes and dots
  EXPECT_EQ(yellowish, 1);
  EXPECT_EQ(fills, 2);       // two arrowheads
  EXPECT_EQ(hidden, 0);      // not plotted on paper
  EXPECT_TRUE(texts.contains(QString::fromUtf8("Ø2,5 45° ±20 Сверло"))) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains(QString::fromUtf8("Ø30 +0.5 -0.1"))) << texts.join('|').toStdString();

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
  // The text turned with the insert, twice as tall, its outline in its place.
  const auto& text = std::get<TextPrim>(list.items[1]);
  ASSERT_EQ(text.runs.size(), 1u);
  const cad::TextRun& run = text.runs[0].run;
  EXPECT_NEAR(run.origin().x, 100, 1e-9);
  EXPECT_NEAR(run.frame.apply({0, 2}).x, 96, 1e-9);
  EXPECT_EQ(text.runs[0].colour, SchemeColour(5, ColourScheme::Paper));
  const QRectF box = text.runs[0].outline.boundingRect();
  EXPECT_GT(box.left(), 95);
  EXPECT_LT(box.right(), 100.01);
  EXPECT_GT(box.top(), 100);
  EXPECT_NEAR(box.bottom(), 100 + 2 * cad::TextAdvance("Ra", 2), 1);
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

// Entities far larger than the sheet, or far from it, and blocks that
// multiply: the display list holds what can be seen, within the sheet and a
// sheet's size around it, in a bounded number of points.
TEST(Frontend, HugeEntitiesCostWhatIsSeenOfThem) {
  cad::Drawing d = SmallDrawing();
  d.entities.clear();
  d.add(On("Osevie", cad::Line{{-1e12, 250}, {1e12, 250}}));  // 2·10¹² long, dash-dot
  // A circle of radius 10¹² whose edge crosses the sheet at y = 300, and
  // one that only passes far from it.
  d.add(On("Osnovnie", cad::Circle{{400, 300 - 1e12}, 1e12}));
  d.add(On("Osevie", cad::Circle{{0, 0}, 1e9}));
  cad::Arc arc;
  arc.centre = {400, 1e6 + 100};
  arc.radius = 1e6;
  arc.startAngle = 180;
  arc.endAngle = 360;
  d.add(On("Osevie", arc));
  d.add(On("0", cad::Solid{{{-1e15, -1e15}, {1e15, -1e15}, {0, 1e15}}}));
  const DisplayList list = RenderDrawing(d, {});
  EXPECT_FALSE(list.incomplete);
  const QRectF drawn = list.sheet.adjusted(-841, -841, 841, 841).adjusted(-1e-3, -1e-3, 1e-3, 1e-3);
  std::size_t points = 0, alongCircle = 0, alongArc = 0, dashes = 0, fills = 0;
  for (const Primitive& p : list.items) {
    if (const auto* f = std::get_if<FillPrim>(&p)) {
      ++fills;
      for (const QPointF& q : f->polygon) EXPECT_TRUE(drawn.contains(q)) << q.x() << ' ' << q.y();
      continue;
    }
    const auto& l = std::get<LinePrim>(p);
    points += static_cast<std::size_t>(l.points.size());
    for (const QPointF& q : l.points) {
      EXPECT_TRUE(drawn.contains(q)) << q.x() << ' ' << q.y();
      if (std::abs(q.y() - 250) < 1e-3) ++dashes;
      // On the huge circle: its edge is (nearly) the line y = 300 here.
      if (std::abs(std::hypot(q.x() - 400, q.y() - (300 - 1e12)) - 1e12) < 1e-2 && std::abs(q.y() - 300) < 1)
        ++alongCircle;
      if (std::abs(std::hypot(q.x() - 400, q.y() - (1e6 + 100)) - 1e6) < 0.02) ++alongArc;
    }
  }
  EXPECT_GT(dashes, 2 * 3 * 841 / 27);  // the long axis, dashed across the drawn area
  EXPECT_GE(alongCircle, 2u);
  EXPECT_GE(alongArc, 2u);
  EXPECT_EQ(fills, 1u);  // the solid, cut to the drawn area
  EXPECT_LT(points, 20'000u);

  // A block of ten inserts of a block of ten inserts … sixteen deep: the
  // drawing stops within its budget and says so.
  cad::Drawing bomb;
  bomb.layers.push_back({"0", 7, "Continuous", 25, true});
  for (int level = 0; level < 16; ++level) {
    cad::Block b;
    b.name = "b" + std::to_string(level);
    for (int i = 0; i < 10; ++i) {
      if (level == 0) {
        b.entities.push_back(On("0", cad::Line{{5000, 5000}, {5001.0 + i, 5000}}));  // never seen
      } else {
        cad::Insert ins;
        ins.block = "b" + std::to_string(level - 1);
        b.entities.push_back(On("0", ins));
      }
    }
    bomb.blocks.push_back(b);
  }
  cad::Insert top;
  top.block = "b15";
  bomb.add(On("0", top));
  const DisplayList bombed = RenderDrawing(bomb, {});
  EXPECT_TRUE(bombed.incomplete);
  EXPECT_TRUE(bombed.items.empty());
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

// The SVG texts: by default each line's glyphs as paths and the line itself
// as one unseen <text> over them, as long as the drawn line; live text is one
// <text> a line in the drafting font, stacked parts as its <tspan>s.
TEST_F(RenderFilesTest, SvgTextsAsOutlinesWithTheTextOverThemOrLive) {
  struct Text {
    QString content, family, length, opacity;
    int spans = 0;
  };
  auto read = [&](SvgText mode, QString* width = nullptr, int* paths = nullptr) {
    const QString path = Path(mode == SvgText::Live ? "live.svg" : "sheet.svg");
    WriteSvg(drawing, path, mode);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    std::vector<Text> texts;
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement) continue;
      const auto a = xml.attributes();
      if (xml.name() == QLatin1String("svg") && width) *width = a.value("width").toString();
      if (xml.name() == QLatin1String("path") && a.hasAttribute("fill") && paths) ++*paths;
      if (xml.name() == QLatin1String("text")) {
        Text t{{}, a.value("font-family").toString(), a.value("textLength").toString(),
               a.value("fill-opacity").toString()};
        while (!(xml.readNext() == QXmlStreamReader::EndElement && xml.name() == QLatin1String("text")) &&
               !xml.atEnd()) {
          if (xml.isCharacters()) t.content += xml.text();
          if (xml.isStartElement() && xml.name() == QLatin1String("tspan")) {
            ++t.spans;
            EXPECT_FALSE(xml.attributes().value("textLength").isEmpty());
          }
        }
        texts.push_back(t);
      }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return texts;
  };
  QString width;
  int paths = 0;
  const std::vector<Text> outlined = read(SvgText::Outlines, &width, &paths);
  EXPECT_EQ(width, "841mm");
  // The plain text and the dimension's line with its stacked deviation.
  ASSERT_EQ(outlined.size(), 2u);
  EXPECT_EQ(outlined[0].content, QString::fromUtf8("Ø30 +0.5 -0.1"));
  EXPECT_EQ(outlined[1].content, QString::fromUtf8("Ø2,5 45° ±20 Сверло"));
  const double drawn = cad::TextAdvance("Ø2,5 45° ±20 Сверло", 7);
  for (const Text& t : outlined) {
    EXPECT_EQ(t.opacity, "0");
    EXPECT_EQ(t.spans, 0);
    EXPECT_TRUE(t.family.startsWith("osifont,")) << t.family.toStdString();
  }
  EXPECT_NEAR(outlined[1].length.toDouble(), drawn, 0.001);
  EXPECT_EQ(paths, 2 + 4);  // two arrowheads, and the glyphs of the four runs

  paths = 0;
  const std::vector<Text> live = read(SvgText::Live, nullptr, &paths);
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0].content, QString::fromUtf8("Ø30 +0.5-0.1"));
  EXPECT_EQ(live[0].spans, 3);
  EXPECT_EQ(live[1].content, QString::fromUtf8("Ø2,5 45° ±20 Сверло"));
  EXPECT_NEAR(live[1].length.toDouble(), drawn, 0.001);
  for (const Text& t : live) {
    EXPECT_TRUE(t.opacity.isEmpty());
    EXPECT_TRUE(t.family.startsWith("osifont,") && t.family.endsWith("sans-serif")) << t.family.toStdString();
  }
  EXPECT_EQ(paths, 2);  // the arrowheads: no glyph outlines
  EXPECT_EQ(SvgTextFromName("live"), SvgText::Live);
  EXPECT_EQ(SvgTextFromName("outlines"), SvgText::Outlines);
  EXPECT_FALSE(SvgTextFromName("Live"));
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
