// The SVG as another reader draws it: librsvg (rsvg-convert) renders the SVG
// of a few drills, and every text line ends where the program's own PNG ends
// it, also on a system that lacks the drafting font.

#include "tests/support/DrillDrawing.h"
#include "cad/render/Frontend.h"
#include "cad/render/Palette.h"
#include "cad/render/RenderBackend.h"
#include "cad/render/RenderFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

using namespace virdal;
using namespace virdal::render;

namespace {

constexpr double kDpi = 100;
constexpr double kPxPerMm = kDpi / 25.4;

QImage Draw(const DisplayList& list, bool texts, bool others) {
  PngBackend png(list.sheet, kDpi, Qt::white);
  for (const Primitive& p : list.items) {
    const bool isText = std::holds_alternative<TextPrim>(p);
    if (isText ? !texts : !others) continue;
    if (const auto* l = std::get_if<LinePrim>(&p)) png.DrawLine(*l);
    else if (const auto* f = std::get_if<FillPrim>(&p)) png.FillPolygon(*f);
    else png.DrawText(std::get<TextPrim>(p));
  }
  return png.Image().convertToFormat(QImage::Format_Grayscale8);
}

bool Dark(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }

// True when anything but text is drawn at or next to the pixel.
bool NearOtherInk(const QImage& others, int x, int y) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px >= 0 && py >= 0 && px < others.width() && py < others.height() && qGray(others.pixel(px, py)) < 250)
        return true;
    }
  return false;
}

// How far along its line the text's ink reaches (mm from the line's start),
// in a picture of the sheet; NaN when the line's box holds no text ink.
double InkEnd(const QImage& img, const QImage& others, const cad::TextLine& line, const QRectF& sheet) {
  const cad::Point o = line.frame.apply({0, 0}), x1 = line.frame.apply({1, 0});
  const double len = cad::Distance(o, x1);
  const cad::Point u = (x1 - o) * (1 / len);
  double x0 = 1e9, y0 = 1e9, xm = -1e9, ym = -1e9;
  for (const cad::Point& p : line.cell) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), xm = std::max(xm, p.x), ym = std::max(ym, p.y);
  }
  // A text that ran on would show beyond its cell: look 4 mm further.
  x0 -= 4, y0 -= 4, xm += 4, ym += 4;
  double end = std::nan("");
  const auto px = [&](double x) { return static_cast<int>(std::floor((x - sheet.left()) * kPxPerMm)); };
  const auto py = [&](double y) { return static_cast<int>(std::floor((sheet.bottom() - y) * kPxPerMm)); };
  for (int y = std::max(0, py(ym)); y <= std::min(img.height() - 1, py(y0)); ++y)
    for (int x = std::max(0, px(x0)); x <= std::min(img.width() - 1, px(xm)); ++x) {
      if (!Dark(img, x, y) || NearOtherInk(others, x, y)) continue;
      const cad::Point p{sheet.left() + (x + 0.5) / kPxPerMm, sheet.bottom() - (y + 0.5) / kPxPerMm};
      // Only ink across from the line's own cell, not from its neighbours above or below.
      const cad::Point v{-u.y, u.x};
      const double across = (p.x - o.x) * v.x + (p.y - o.y) * v.y;
      if (across < -0.6 * line.height || across > 1.6 * line.height) continue;
      const double along = (p.x - o.x) * u.x + (p.y - o.y) * u.y;
      if (std::isnan(end) || along > end) end = along;
    }
  return end;
}

class SvgReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rsvg_ = QStandardPaths::findExecutable("rsvg-convert");
    if (rsvg_.isEmpty()) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is needed";
  }
  // A fontconfig of its own that knows DejaVu only: a system without the
  // drafting font.
  QStringList WithoutDraftingFont() {
    const QString conf = dir_.filePath("fonts.conf");
    QFile f(conf);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                           "<dir>/usr/share/fonts/truetype/dejavu</dir>\n<cachedir>%1</cachedir>\n</fontconfig>\n")
                .arg(dir_.filePath("cache"))
                .toUtf8());
    return {"FONTCONFIG_FILE=" + conf};
  }
  QImage Rsvg(const QString& svg, const QStringList& env) {
    QProcess p;
    QStringList e = QProcess::systemEnvironment();
    e << env;
    p.setEnvironment(e);
    const QString png = svg + ".png";
    p.start(rsvg_, {"-d", QString::number(kDpi), "-p", QString::number(kDpi), "-b", "white", "-o", png, svg});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QImage(png).convertToFormat(QImage::Format_Grayscale8);
  }
  bool SystemHas(const QString& family, const QStringList& env) {
    QProcess p;
    QStringList e = QProcess::systemEnvironment();
    e << env;
    p.setEnvironment(e);
    p.start("fc-list", {family});
    if (!p.waitForFinished(60000)) return false;
    return !p.readAllStandardOutput().trimmed().isEmpty();
  }

  QString rsvg_;
  QTemporaryDir dir_;
};

TEST_F(SvgReaderTest, EveryTextLineEndsWhereTheProgramEndsIt) {
  const QStringList noFont = WithoutDraftingFont();
  ASSERT_FALSE(SystemHas("osifont", noFont));
  struct Reader {
    const char* name;
    SvgText mode;
    QStringList env;
  };
  std::vector<Reader> readers = {{"outlines", SvgText::Outlines, {}},
                                 {"outlines, no drafting font", SvgText::Outlines, noFont}};
  // librsvg ignores textLength: live text keeps its length there only with
  // the font itself at hand.
  if (SystemHas("osifont", {})) readers.push_back({"live text", SvgText::Live, {}});

  // A small, the reference and a large drill.
  for (auto [diameter, depth] : {std::pair{0.8, 5.0}, std::pair{2.5, 14.0}, std::pair{6.0, 40.0}}) {
    const auto drawing = fixtures::DrillDrawing(diameter, depth);
    const DisplayList list = RenderDrawing(*drawing, {});
    const QImage program = Draw(list, true, true);
    const QImage others = Draw(list, false, true);
    for (const Reader& r : readers) {
      SCOPED_TRACE(testing::Message() << diameter << " × " << depth << ", " << r.name);
      const QString svg = dir_.filePath(QStringLiteral("drill-%1-%2.svg").arg(diameter).arg(r.name));
      WriteSvg(*drawing, svg, r.mode);
      const QImage read = Rsvg(svg, r.env);
      ASSERT_EQ(read.size(), program.size());
      QStringList measured;
      for (const Primitive& p : list.items) {
        const auto* t = std::get_if<TextPrim>(&p);
        if (!t || t->line.text.find_first_not_of(' ') == std::string::npos) continue;
        const double drawn = InkEnd(program, others, t->line, list.sheet);
        if (std::isnan(drawn)) continue;  // wholly on other ink, or off the sheet
        const double there = InkEnd(read, others, t->line, list.sheet);
        ASSERT_FALSE(std::isnan(there)) << t->line.text;
        EXPECT_NEAR(there, drawn, 1.0) << t->line.text;
        measured << t->text();
      }
      // The lines that ran over each other before, measured among the rest.
      for (const char* text : {"   3h6 не более 0,01 мм.", "2. HRCз 58..62.", "0,120", "Масса", "Сталь 9ХС"})
        EXPECT_TRUE(measured.contains(QString::fromUtf8(text))) << text << " in " << measured.join('|').toStdString();
    }
  }
}

}  // namespace
