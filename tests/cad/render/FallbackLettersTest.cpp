// Letters the drafting font lacks («…», «′») or draws as filled boxes («Э»,
// «э», «Ё», «ё») in every file format: the hardness requirement of the sheet
// as a PNG with a letter's ink where «э» stands, as SVG outlines, as PDF text.

#include "cad/render/RenderFiles.h"
#include "drawing/SheetContract.h"
#include "cad/Template.h"
#include "cad/TextMetrics.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cmath>
#include <string>

using namespace virdal;

namespace {

constexpr double kHeight = 10;  // mm, large enough to count a letter's pixels

cad::Transform Inverse(const cad::Transform& t) {
  const double det = t.a * t.e - t.b * t.d;
  cad::Transform r;
  r.a = t.e / det;
  r.b = -t.b / det;
  r.d = -t.d / det;
  r.e = t.a / det;
  r.c = -(r.a * t.c + r.b * t.f);
  r.f = -(r.d * t.c + r.e * t.f);
  return r;
}

class FallbackLettersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drawing = cad::MakeTemplate();
    drawing.entities.clear();
    cad::Text t;
    t.insert = {100, 300};
    t.height = kHeight;
    t.text = std::string(sheet::kHardness);
    t.style = cad::kDraftingStyle;
    t.widthFactor = cad::kDraftingWidthFactor;
    drawing.add([&] {
      cad::Entity e;
      e.layer = "0";
      e.shape = t;
      return e;
    }());
    const cad::TextLayout l = cad::LayoutText(drawing, t);
    ASSERT_EQ(l.runs.size(), 1u);
    run = l.runs[0];
  }

  // Run-space cell of the glyph of character `c` (its advance, from the
  // baseline to the capitals).
  struct Cell {
    double x0 = 0, x1 = 0;
  };
  Cell CellOf(char32_t c) const {
    for (std::size_t i = 0; i < run.glyphs.size(); ++i)
      if (run.glyphs[i].character == c)
        return {run.glyphs[i].x, i + 1 < run.glyphs.size() ? run.glyphs[i + 1].x : run.advance};
    ADD_FAILURE() << "no glyph of U+" << std::hex << static_cast<std::uint32_t>(c);
    return {};
  }
  bool InCell(const Cell& cell, cad::Point sheetPoint) const {
    const cad::Point p = Inverse(run.frame).apply(sheetPoint);
    return p.x >= cell.x0 && p.x < cell.x1 && p.y >= -0.5 && p.y <= kHeight + 0.5;
  }

  QTemporaryDir dir;
  cad::Drawing drawing;
  cad::TextRun run;
};

// «э» is drawn as a letter: about the ink of the letters beside it, not the
// solid block the drafting font has for it, and never an empty cell.
TEST_F(FallbackLettersTest, PngHasALetterWhereTheBoxWas) {
  constexpr double dpi = 150;
  const QString path = dir.filePath("hrc.png");
  render::WritePng(drawing, path, dpi);
  const QImage img(path);
  ASSERT_FALSE(img.isNull());
  const double k = dpi / 25.4;
  auto ink = [&](char32_t c, int* cellPixels = nullptr) {
    const Cell cell = CellOf(c);
    int n = 0, all = 0;
    for (int py = static_cast<int>((594 - 300 - kHeight - 1) * k); py < static_cast<int>((594 - 300 + 1) * k); ++py)
      for (int px = static_cast<int>(95 * k); px < static_cast<int>(300 * k); ++px) {
        if (!InCell(cell, {(px + 0.5) / k, 594 - (py + 0.5) / k})) continue;
        ++all;
        if (qGray(img.pixel(px, py)) < 128) ++n;
      }
    if (cellPixels) *cellPixels = all;
    return n;
  };
  int cellPixels = 0;
  const int e = ink(U'э', &cellPixels), c = ink(U'C'), r = ink(U'R');
  ASSERT_GT(cellPixels, 1000);
  EXPECT_GT(e, c / 3);
  EXPECT_LT(e, c * 3 / 2);
  EXPECT_LT(e, r * 3 / 2);
  EXPECT_LT(e, cellPixels / 3);
  // «…»: three dots, little ink, but some.
  const int dots = ink(U'…');
  EXPECT_GT(dots, 0);
  EXPECT_LT(dots, c / 2);
}

// SVG outlines: curves of a letter in the cell of «э», three dots in that of «…».
TEST_F(FallbackLettersTest, SvgHasOutlinesForTheFallbackLetters) {
  const QString path = dir.filePath("hrc.svg");
  render::WriteSvg(drawing, path);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&f);
  QStringList paths;
  QString text;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("path")) paths << xml.attributes().value("d").toString();
    if (xml.name() == QLatin1String("text")) text = xml.readElementText();
  }
  ASSERT_FALSE(xml.hasError());
  EXPECT_EQ(text.toStdString(), sheet::kHardness);
  ASSERT_EQ(paths.size(), 1);
  // Contours (and their points) whose start falls in each cell; the sheet's
  // group turns y over, the path's coordinates are the sheet's own.
  const Cell e = CellOf(U'э'), dots = CellOf(U'…');
  int eCurves = 0, eContours = 0, dotContours = 0;
  static const QRegularExpression step("([MLC])([-\\d. ]+)");
  for (auto it = step.globalMatch(paths[0]); it.hasNext();) {
    const auto m = it.next();
    const QStringList v = m.captured(2).split(' ', Qt::SkipEmptyParts);
    const cad::Point end{v[v.size() - 2].toDouble(), v[v.size() - 1].toDouble()};
    if (m.captured(1) == "M") {
      eContours += InCell(e, end);
      dotContours += InCell(dots, end);
    } else if (m.captured(1) == "C") {
      eCurves += InCell(e, end);
    }
  }
  EXPECT_GE(eContours, 1);
  EXPECT_GE(eCurves, 4);  // a round letter, not four straight sides
  EXPECT_EQ(dotContours, 3);
}

// PDF: the line reads back as it was written, and both faces are embedded.
TEST_F(FallbackLettersTest, PdfTextReadsBackAndEmbedsBothFaces) {
  const QString path = dir.filePath("hrc.pdf");
  render::WritePdf(drawing, path);
  QProcess text;
  text.start("pdftotext", {path, "-"});
  ASSERT_TRUE(text.waitForFinished(20000)) << "pdftotext (poppler-utils) is needed";
  EXPECT_EQ(QString::fromUtf8(text.readAllStandardOutput()).trimmed().toStdString(), sheet::kHardness);
  QProcess fonts;
  fonts.start("pdffonts", {path});
  ASSERT_TRUE(fonts.waitForFinished(20000));
  const QString list = QString::fromUtf8(fonts.readAllStandardOutput());
  EXPECT_TRUE(list.contains(QRegularExpression("osifont\\s.*\\syes\\s+\\S+\\s+yes\\s"))) << list.toStdString();
  EXPECT_TRUE(list.contains(QRegularExpression("DejaVuSans\\s.*\\syes\\s+\\S+\\s+yes\\s"))) << list.toStdString();
}

}  // namespace
