// The reference drill's drawing, from the script through the engine to each
// file format: ink where the four views and the title block are, one A1
// landscape PDF page, an SVG whose texts carry the signs and deviations.

#include "tests/support/DrillDrawing.h"
#include "cad/Dxf.h"
#include "cad/render/Frontend.h"
#include "cad/render/PngWriter.h"
#include "tests/support/SmallDrawing.h"
#include "cad/render/RenderFiles.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstring>
#include <utility>

using namespace virdal;

namespace {

constexpr double kDpi = 75;

// Dark pixels in a sheet rectangle given in millimetres (x, y of the lower left).
int Ink(const QImage& img, double x, double y, double w, double h) {
  const double k = kDpi / 25.4;
  int n = 0;
  for (int py = static_cast<int>((594 - y - h) * k); py < static_cast<int>((594 - y) * k); ++py)
    for (int px = static_cast<int>(x * k); px < static_cast<int>((x + w) * k); ++px)
      if (px >= 0 && py >= 0 && px < img.width() && py < img.height() && qGray(img.pixel(px, py)) < 170) ++n;
  return n;
}

class DrillDrawingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { drawing_ = fixtures::DrillDrawing(); }
  static void TearDownTestSuite() { drawing_.reset(); }
  static std::shared_ptr<cad::Drawing> drawing_;
  QTemporaryDir dir;
};
std::shared_ptr<cad::Drawing> DrillDrawingTest::drawing_;

}  // namespace

TEST_F(DrillDrawingTest, PngHasInkWhereTheViewsAndTheTitleBlockAre) {
  const QString path = dir.filePath("drill.png");
  render::WritePng(*drawing_, path, kDpi);
  const QImage img(path);
  ASSERT_FALSE(img.isNull());
  // Where each part of the sheet lies (the origins and scales of the script).
  struct Region {
    const char* name;
    double x, y, w, h;
    int minInk;
  } regions[] = {
      {"main view 5:1", 180, 420, 430, 60, 400},
      {"view B 10:1", 590, 225, 140, 60, 300},
      {"section A-A 20:1", 170, 50, 60, 60, 150},
      {"section Б-Б 20:1", 440, 60, 60, 60, 150},
      {"technical requirements", 650, 95, 120, 40, 150},
      {"title block", 600, 5, 236, 55, 500},
  };
  for (const Region& r : regions) EXPECT_GT(Ink(img, r.x, r.y, r.w, r.h), r.minInk) << r.name;
  // Empty paper between the views stays white.
  EXPECT_EQ(Ink(img, 250, 300, 200, 60), 0);
}

TEST_F(DrillDrawingTest, PdfIsOneA1LandscapePageAtTrueSize) {
  const QString path = dir.filePath("drill.pdf");
  render::WritePdf(*drawing_, path);
  QProcess info;
  info.start("pdfinfo", {path});
  ASSERT_TRUE(info.waitForFinished(20000)) << "pdfinfo (poppler-utils) is needed";
  const QString out = QString::fromUtf8(info.readAllStandardOutput());
  EXPECT_TRUE(out.contains(QRegularExpression("Pages:\\s+1\\n"))) << out.toStdString();
  // 841 × 594 mm is 2383.94 × 1683.78 points.
  const auto size = QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+) pts \\(A1\\)").match(out);
  ASSERT_TRUE(size.hasMatch()) << out.toStdString();
  EXPECT_NEAR(size.captured(1).toDouble(), 2383.94, 0.5);
  EXPECT_NEAR(size.captured(2).toDouble(), 1683.78, 0.5);
  // The texts are real texts in the PDF, Cyrillic included.
  QProcess text;
  text.start("pdftotext", {path, "-"});
  ASSERT_TRUE(text.waitForFinished(20000));
  const QString body = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(body.contains(QString::fromUtf8("Сверло"))) << body.toStdString();
  EXPECT_TRUE(body.contains(QString::fromUtf8("HRCз 58..62."))) << body.toStdString();
  // Set in the drafting font, which the file carries.
  QProcess fonts;
  fonts.start("pdffonts", {path});
  ASSERT_TRUE(fonts.waitForFinished(20000));
  const QStringList rows = QString::fromUtf8(fonts.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(rows.size(), 3) << rows.join('\n').toStdString();  // the heading, its rule and one font
  EXPECT_TRUE(rows[2].contains(QRegularExpression("^\\S*osifont\\s.*\\syes\\s+\\S+\\s+yes\\s")))
      << rows[2].toStdString();
}

// The SVG's texts, unseen over the glyph outlines, are the sheet's lines in
// the order they are drawn: control and format codes expanded, the signs and
// deviations in place.
TEST_F(DrillDrawingTest, SvgKeepsTheTextsOfTheSheetInOrder) {
  const QString path = dir.filePath("drill.svg");
  render::WriteSvg(*drawing_, path);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&f);
  QStringList texts;
  while (!xml.atEnd())
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
      texts << xml.readElementText();
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  QStringList lines;
  for (const render::Primitive& p : render::RenderDrawing(*drawing_).items)
    if (const auto* t = std::get_if<render::TextPrim>(&p)) lines << t->text();
  EXPECT_EQ(texts, lines);
  const QString all = texts.join('|');
  EXPECT_FALSE(all.contains("%%")) << all.toStdString();
  EXPECT_FALSE(all.contains("\\S")) << all.toStdString();
  EXPECT_FALSE(all.contains("{")) << all.toStdString();
  const QString diameter = QString::fromUtf8("Ø");
  for (const QString& expected :
       {diameter + "7,5h6", QString::fromUtf8("1,29x45°"), QString::fromUtf8("2°±20"),
        QString::fromUtf8("45°±20"), QString::fromUtf8("20°±1°"), QString::fromUtf8("60°±1°"),
        diameter + "2,5 -0.003", QStringLiteral("84h14"), QStringLiteral("15 +0.5"), QStringLiteral("1,29 -0.1"),
        QStringLiteral("1,29 +0.2"), QStringLiteral("0,54 -0.05"), QString::fromUtf8("Б-Б (M20:1)"),
        QString::fromUtf8("Масштаб"), QString::fromUtf8("Разраб.")})
    EXPECT_TRUE(texts.contains(expected)) << expected.toStdString() << " not in " << all.toStdString();
  // The technical requirements and the title block's texts close the sheet,
  // in the script's order, blanks kept.
  const QStringList last = {QString::fromUtf8("1. Биение диаметра 2,56 относительно диаметра"),
                            QString::fromUtf8("   3h6 не более 0,01 мм."), QString::fromUtf8("2. HRCз 58..62."),
                            QString::fromUtf8("3. Не допускается замена материала на стальУ12А."),
                            "000.000-01", "000.000-01", QString::fromUtf8("Сверло"), QString::fromUtf8("Сталь 9ХС"),
                            "1050-74", "0,120"};
  ASSERT_GE(texts.size(), last.size());
  EXPECT_EQ(texts.mid(texts.size() - last.size()), last);
}

TEST(DrillDrawings, OddSizesStillRender) {
  // A tiny, a large and a degenerate drill: the engine draws what the script
  // says; the renderer must draw it without failing or hanging.
  QTemporaryDir dir;
  for (auto [dia, depth] : {std::pair{0.3, 1.0}, std::pair{40.0, 400.0}, std::pair{0.0, 0.0}}) {
    const auto d = fixtures::DrillDrawing(dia, depth);
    const QString path = dir.filePath("odd.png");
    EXPECT_NO_THROW(render::WritePng(*d, path, 30)) << dia << " × " << depth;
    EXPECT_FALSE(QImage(path).isNull());
  }
}

// A drill of 10¹⁵ mm, and the reference drill with a line 2·10¹² mm long
// across its sheet on the axis layer (dash-dot): every output comes out
// about the size of the reference drill's, the display list within a few
// times its points, the line itself in the DXF as it was drawn.
TEST(DrillDrawings, AHugeDrillAndAHugeLineCostAboutWhatTheReferenceDrillCosts) {
  QTemporaryDir dir;
  struct Cost {
    std::size_t points = 0;
    qint64 png = 0, svg = 0, pdf = 0, dxf = 0;
  };
  auto cost = [&](const cad::Drawing& d, const QString& name) {
    Cost c;
    const render::DisplayList list = render::RenderDrawing(d);
    EXPECT_FALSE(list.incomplete) << name.toStdString();
    for (const render::Primitive& p : list.items)
      if (const auto* l = std::get_if<render::LinePrim>(&p)) c.points += static_cast<std::size_t>(l->points.size());
    const QString base = dir.filePath(name);
    render::WritePng(d, base + ".png", kDpi);
    render::WriteSvg(d, base + ".svg");
    render::WritePdf(d, base + ".pdf");
    cad::WriteDxf(d, (base + ".dxf").toStdString());
    c.png = QFileInfo(base + ".png").size();
    c.svg = QFileInfo(base + ".svg").size();
    c.pdf = QFileInfo(base + ".pdf").size();
    c.dxf = QFileInfo(base + ".dxf").size();
    EXPECT_EQ(QImage(base + ".png").size(), QSize(2484, 1754)) << name.toStdString();
    return c;
  };
  const Cost reference = cost(*fixtures::DrillDrawing(), "reference");
  auto lined = fixtures::DrillDrawing();
  cad::Entity line;
  line.layer = "Osevie";
  line.shape = cad::Line{{-1e12, 300}, {1e12, 300}};
  lined->add(line);
  const std::pair<Cost, const char*> huge[] = {{cost(*fixtures::DrillDrawing(1e15, 1e15), "1e15"), "1e15 drill"},
                                               {cost(*lined, "line"), "2e12 line"}};
  for (const auto& [c, name] : huge) {
    EXPECT_LT(c.points, 4 * reference.points) << name;
    EXPECT_LT(c.png, 4 * reference.png) << name;
    EXPECT_LT(c.svg, 4 * reference.svg) << name;
    EXPECT_LT(c.pdf, 4 * reference.pdf) << name;
    EXPECT_LT(c.dxf, 4 * reference.dxf) << name;
  }
  const cad::Drawing back = cad::ReadDxf(dir.filePath("line.dxf").toStdString());
  bool found = false;
  for (const cad::Entity& e : back.entities)
    if (const auto* l = std::get_if<cad::Line>(&e.shape)) found = found || (l->a.x == -1e12 && l->b.x == 1e12);
  EXPECT_TRUE(found);
}

// The PNG rendered and compressed in bands, several at once, decodes to the
// very pixels of the sheet rendered whole into one image: for the reference
// drill and a small drawing of several colours, at resolutions whose sheet
// height is not a whole number of bands, with bands of a row or two too.
// Each banded picture is made from a display list of its own, as a command
// makes it: nothing drawn before may have prepared what the threads share.
TEST_F(DrillDrawingTest, BandedPngDecodesToThePixelsOfTheWholeSheet) {
  const cad::Drawing small = fixtures::SmallDrawing();
  const struct {
    const cad::Drawing* drawing;
    double dpi;
  } sheets[] = {{drawing_.get(), 150}, {drawing_.get(), 97}, {&small, 61}};
  for (const auto& s : sheets) {
    const render::DisplayList list = render::RenderDrawing(*s.drawing);
    auto decoded = [&](const render::PngBanding& banding, QByteArray* file = nullptr) {
      const render::DisplayList list = render::RenderDrawing(*s.drawing);
      QBuffer out;
      out.open(QIODevice::WriteOnly);
      render::WriteDisplayListPng(list, s.dpi, Qt::white, out, banding);
      if (file) *file = out.data();
      return QImage::fromData(out.data(), "PNG").convertToFormat(QImage::Format_RGB32);
    };
    QByteArray file;
    const QImage whole = decoded({1 << 20, 1});
    ASSERT_FALSE(whole.isNull());
    EXPECT_EQ(whole.size(), render::PngSize(list.sheet, s.dpi));
    for (const render::PngBanding banding : {render::PngBanding{}, render::PngBanding{7, 3}, render::PngBanding{1, 4},
                                             render::PngBanding{16, 8}, render::PngBanding{16, 8},
                                             render::PngBanding{16, 8}}) {
      const QImage banded = decoded(banding, &file);
      ASSERT_EQ(banded.size(), whole.size());
      int differ = 0;
      for (int y = 0; y < whole.height(); ++y)
        if (std::memcmp(banded.constScanLine(y), whole.constScanLine(y), static_cast<std::size_t>(whole.width()) * 4))
          ++differ;
      EXPECT_EQ(differ, 0) << s.dpi << " dpi, bands of " << banding.rows << " rows: rows that differ";
      // An 8-bit palette image (colour type 3 in the header).
      EXPECT_EQ(file.at(25), 3);
    }
  }
}
