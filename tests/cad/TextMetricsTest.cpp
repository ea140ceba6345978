// The drafting font and the text layout: metrics read from the font file,
// the alignment of single-line texts, multiline texts with their format codes
// and attachment, texts of blocks and dimensions, slant and width factor.

#include "tests/cad/CadTestSupport.h"
#include "cad/TextMetrics.h"

#include <cmath>
#include <fstream>

namespace virdal::cad::test {
namespace {

Drawing WithStyle(double widthFactor = 1, double slant = 0) {
  Drawing d;
  d.textStyles.push_back({"GOST", kDraftingFontFile, 0, widthFactor, slant});
  d.currentTextStyle = "GOST";
  return d;
}

double Left(const std::array<Point, 4>& q) { return std::min({q[0].x, q[1].x, q[2].x, q[3].x}); }
double Right(const std::array<Point, 4>& q) { return std::max({q[0].x, q[1].x, q[2].x, q[3].x}); }
double Bottom(const std::array<Point, 4>& q) { return std::min({q[0].y, q[1].y, q[2].y, q[3].y}); }
double Top(const std::array<Point, 4>& q) { return std::max({q[0].y, q[1].y, q[2].y, q[3].y}); }

TEST(DraftingFont, HasEverySignOfTheSheetAndItsOwnMetrics) {
  const Font& f = DraftingFont();
  EXPECT_EQ(f.family(), kDraftingFontFamily);
  // Every letter and sign the sheets use, and a text the font lacks.
  EXPECT_EQ(f.missing("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя"
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:;-+()№Ø±°%^/"),
            U"");
  EXPECT_EQ(f.missing("a\uF8FFb\uF8FF"), U"\uF8FF");
  // Capitals are the text height: "H" is as tall as the cap height.
  const auto h = f.ink(f.glyph(U'H'));
  EXPECT_NEAR(h.y1, f.capHeight(), 0.01);
  EXPECT_GT(f.descent(), 0.1 * f.capHeight());
  // Widths scale with the height and the width factor, and add up.
  const double w = TextAdvance("Сверло", 5);
  EXPECT_GT(w, 10);
  EXPECT_LT(w, 25);
  EXPECT_NEAR(TextAdvance("Сверло", 10), 2 * w, 1e-9);
  EXPECT_NEAR(TextAdvance("Сверло", 5, 0.8), 0.8 * w, 1e-9);
  EXPECT_NEAR(TextAdvance("Све", 5) + TextAdvance("рло", 5), w, 1e-9);
  EXPECT_NEAR(MTextAdvance("%%c30{\\H0.5x;\\S+0.5^-0.25;}", 4),
              TextAdvance("Ø30", 4) + TextAdvance("-0.25", 2), 1e-9);
}

// The drafting font draws Ё, Э, ё and э as filled boxes and lacks «…» and
// «′»: those are set with the fallback face, every other letter with the
// drafting font's own glyph.
TEST(DraftingFont, BrokenAndMissingLettersComeFromTheFallbackFace) {
  const Font& f = DraftingFont();
  ASSERT_NE(f.fallback(), nullptr) << "DejaVu Sans (fonts-dejavu-core) is needed";
  const Font& dejavu = *f.fallback();
  EXPECT_EQ(dejavu.family(), "DejaVu Sans");
  const std::string sheet = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя"
                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:;-+()№Ø±°%^/|_";
  std::u32string brokenOwn, fromFallback;
  for (char32_t c : std::u32string(U"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя"
                                   U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:;-+()№Ø±°%^/|_…′")) {
    if (f.broken(f.glyph(c))) brokenOwn += c;
    if (f.letter(c).fallback) fromFallback += c;
    EXPECT_FALSE(dejavu.broken(dejavu.glyph(c))) << static_cast<std::uint32_t>(c);
  }
  EXPECT_EQ(brokenOwn, U"ЁЭёэ…′");
  EXPECT_EQ(fromFallback, brokenOwn);
  EXPECT_EQ(f.unset(sheet + "…′"), U"");
  EXPECT_EQ(f.unset("a\uF8FFb\uF8FF"), U"\uF8FF");
  // A filled box is the proper glyph of a block sign.
  EXPECT_FALSE(dejavu.broken(dejavu.glyph(U'█')));
  EXPECT_FALSE(dejavu.broken(dejavu.glyph(U'■')));
  EXPECT_TRUE(dejavu.broken(0));
  // Scaled to the drafting font's capitals: DejaVu's «Э» as tall as osifont's «З».
  const Font::Letter e = f.letter(U'Э');
  EXPECT_NEAR(dejavu.ink(e.glyph).y1 * f.scale(true), f.ink(f.glyph(U'З')).y1, 0.03);
  EXPECT_EQ(f.scale(false), 1);
}

// What layout measures is what is drawn: a text with letters of both faces
// is as long as its glyphs' advances, and each fallback glyph's outline
// stands in its own cell.
TEST(TextLayout, LettersOfTheFallbackFaceAreMeasuredAsDrawn) {
  const Drawing d = WithStyle(0.9, 15);
  Text t;
  t.insert = {10, 20};
  t.height = 5;
  t.widthFactor = 0.9;
  t.text = "2. HRCэ 58…62.";
  const TextLayout l = LayoutText(d, t);
  ASSERT_EQ(l.runs.size(), 1u);
  const TextRun& r = l.runs[0];
  const Font& f = DraftingFont();
  double x = 0;
  int fallback = 0;
  for (const PlacedGlyph& g : r.glyphs) {
    EXPECT_NEAR(g.x, x, 1e-9);
    x += f.face(g.fallback).advance(g.glyph) * f.scale(g.fallback) * 5 / f.capHeight();
    fallback += g.fallback;
  }
  EXPECT_EQ(fallback, 2);
  EXPECT_NEAR(r.advance, x, 1e-9);
  EXPECT_NEAR(r.advance * 0.9, TextAdvance(t.text, 5, 0.9), 1e-9);
  EXPECT_NEAR(l.lines[0].advance, r.advance, 1e-9);
  // The «э» alone: its outline, back in run space, lies in its cell and is
  // no box (many more points than four corners).
  Text e = t;
  e.text = "э";
  e.insert = {0, 0};
  const TextRun er = LayoutText(d, e).runs.at(0);
  ASSERT_TRUE(er.glyphs.at(0).fallback);
  const Outline o = RunOutline(er);
  EXPECT_GT(o.size(), 10u);
  const double lean = std::tan(15 * 3.14159265358979 / 180);
  for (const OutlineStep& s : o)
    if (s.kind != OutlineStep::Kind::Close) {
      const double y = s.p[0].y, xr = (s.p[0].x - y * lean) / 0.9;  // undo slant and width factor
      EXPECT_GE(y, -0.1);
      EXPECT_LE(y, 5 * 0.8);  // a lowercase letter, below the capitals
      EXPECT_GE(xr, -0.01);
      EXPECT_LE(xr, er.advance + 0.01);
      EXPECT_LE(s.p[0].x, Right(er.ink) + 1e-6);
      EXPECT_GE(s.p[0].x, Left(er.ink) - 1e-6);
    }
}

TEST(DraftingFont, AFileThatIsNoFontIsNamed) {
  TempDir dir;
  std::ofstream(dir.file("bad.ttf")) << "не шрифт";
  for (const std::string& p : {dir.file("bad.ttf"), dir.file("none.ttf")}) {
    try {
      Font f(p);
      FAIL() << p;
    } catch (const FontError& e) {
      EXPECT_NE(std::string(e.what()).find(p), std::string::npos) << e.what();
    }
  }
}

TEST(TextLayout, AlignmentsPutTheBoxWhereTheyPointAndTheSlantLeansTheTops) {
  const Drawing d = WithStyle();
  Text t;
  t.height = 5;
  t.text = "%%c2,5";
  t.insert = {10, 20};
  const double w = TextAdvance("Ø2,5", 5);
  struct Case {
    HAlign h;
    VAlign v;
    double x0, base;  // where the run starts, relative to the point
  } cases[] = {{HAlign::Left, VAlign::Baseline, 0, 0},
               {HAlign::Centre, VAlign::Middle, -w / 2, -2.5},
               {HAlign::Right, VAlign::Top, -w, -5},
               {HAlign::Left, VAlign::Bottom, 0, DraftingFont().descent() * 5 / DraftingFont().capHeight()}};
  for (const Case& c : cases) {
    t.hAlign = c.h;
    t.vAlign = c.v;
    t.align = {100, 200};
    const Point at = c.h == HAlign::Left && c.v == VAlign::Baseline ? t.insert : t.align;
    const TextLayout l = LayoutText(d, t);
    ASSERT_EQ(l.runs.size(), 1u);
    ASSERT_EQ(l.lines.size(), 1u);
    const TextRun& r = l.runs[0];
    EXPECT_EQ(r.text, "Ø2,5");
    EXPECT_EQ(l.lines[0].text, "Ø2,5");
    EXPECT_NEAR(r.origin().x, at.x + c.x0, 1e-9);
    EXPECT_NEAR(r.origin().y, at.y + c.base, 1e-9);
    EXPECT_NEAR(r.advance, w, 1e-9);
    // The ink lies within the cell, capitals up to the height.
    EXPECT_NEAR(Top(r.ink), at.y + c.base + 5, 0.05);
    EXPECT_GE(Left(r.ink), Left(r.cell) - 1e-9);
    EXPECT_LE(Right(r.ink), Right(r.cell) + 1e-9);
  }
  // Slanted 15°: the tops lean forward by h·tan 15°, the baseline stays;
  // rotated by 180°, everything turns about the point.
  const double lean = 5 * std::tan(15 * 3.14159265358979 / 180);
  const Drawing slanted = WithStyle(1, 15);
  t.hAlign = HAlign::Left;
  t.vAlign = VAlign::Baseline;
  TextRun r = LayoutText(slanted, t).runs[0];
  EXPECT_NEAR(r.cell[3].x - r.cell[0].x, (5 + DraftingFont().descent() * 5 / DraftingFont().capHeight()) * lean / 5,
              1e-9);
  EXPECT_NEAR(r.frame.apply({r.advance, 0}).x, 10 + w, 1e-9);
  EXPECT_NEAR(r.frame.apply({0, 5}).x, 10 + lean, 1e-9);
  EXPECT_GT(Right(r.ink), 10 + w - 1);  // the last glyph leans past its advance less than a mm
  t.rotation = 180;
  r = LayoutText(slanted, t).runs[0];
  EXPECT_NEAR(r.frame.apply({r.advance, 0}).x, 10 - w, 1e-9);
  EXPECT_NEAR(r.frame.apply({0, 5}).x, 10 - lean, 1e-9);
  EXPECT_NEAR(r.frame.apply({0, 5}).y, 20 - 5, 1e-9);
  // A text's own width factor holds (the style's is what the text command
  // gives a new text); a multiline text takes its style's.
  const Drawing narrow = WithStyle(0.8);
  t.rotation = 0;
  t.widthFactor = 0.5;
  r = LayoutText(narrow, t).runs[0];
  EXPECT_NEAR(r.cell[1].x - r.cell[0].x, 0.5 * w, 1e-9);
  MText m;
  m.text = t.text;
  m.height = 5;
  EXPECT_NEAR(LayoutMText(narrow, m).lines[0].cell[1].x - LayoutMText(narrow, m).lines[0].cell[0].x, 0.8 * w, 1e-9);
  // Nothing to lay out.
  t.text = "";
  EXPECT_TRUE(LayoutText(d, t).runs.empty());
  t.text = "x";
  t.height = 0;
  EXPECT_TRUE(LayoutText(d, t).runs.empty());
}

TEST(TextLayout, StackedDeviationSitsAboveAndBelowTheMiddleOfTheValue) {
  const Drawing d = WithStyle();
  MText m;
  m.height = 5;
  m.attachment = Attachment::BottomLeft;
  m.text = "30{}{\\H0.71x;\\C3;\\S +0.5^-0.1;}";
  const TextLayout l = LayoutMText(d, m);
  ASSERT_EQ(l.runs.size(), 3u);
  ASSERT_EQ(l.lines.size(), 1u);
  EXPECT_EQ(l.lines[0].text, "30 +0.5 -0.1");
  const TextRun &value = l.runs[0], &upper = l.runs[1], &lower = l.runs[2];
  EXPECT_EQ(value.text, "30");
  EXPECT_EQ(upper.text, " +0.5");
  EXPECT_EQ(lower.text, "-0.1");
  EXPECT_NEAR(upper.height, 5 * 0.71, 1e-9);
  EXPECT_EQ(upper.colour, 3);
  EXPECT_EQ(value.colour, -1);
  // Both parts start right after the value, one over the other.
  EXPECT_NEAR(upper.origin().x, TextAdvance("30", 5), 1e-9);
  EXPECT_NEAR(lower.origin().x, upper.origin().x, 1e-9);
  EXPECT_GT(upper.origin().y, value.origin().y + 5 / 2.0);
  EXPECT_LT(lower.origin().y + lower.height, value.origin().y + 5 / 2.0);
  // Bottom attachment: the lowest baseline (the lower part's) rests on the point.
  EXPECT_NEAR(lower.origin().y, 0, 1e-9);
  EXPECT_NEAR(l.lines[0].advance,
              TextAdvance("30", 5) + std::max(TextAdvance(" +0.5", 3.55), TextAdvance("-0.1", 3.55)), 1e-9);
}

TEST(TextLayout, AttachmentAndLineBreaks) {
  const Drawing d = WithStyle();
  MText m;
  m.insert = {100, 50};
  m.height = 3;
  m.text = "AB\\PCD";
  struct Case {
    Attachment att;
    double firstBaseline;  // relative to the insertion point
    double xOfFirst;       // of the first line's start, relative
  };
  const double w = TextAdvance("AB", 3);
  const double spacing = 5.0;  // 5/3 of the height
  for (const Case& c : {Case{Attachment::TopLeft, -3, 0}, Case{Attachment::BottomRight, spacing, -w},
                        Case{Attachment::MiddleCentre, (spacing - 3) / 2, -w / 2}}) {
    m.attachment = c.att;
    const TextLayout l = LayoutMText(d, m);
    ASSERT_EQ(l.runs.size(), 2u);
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(l.runs[1].line, 1u);
    EXPECT_NEAR(l.runs[0].origin().y - 50, c.firstBaseline, 1e-9) << static_cast<int>(c.att);
    EXPECT_NEAR(l.runs[0].origin().x - 100, c.xOfFirst, 1e-9) << static_cast<int>(c.att);
    EXPECT_NEAR(l.runs[0].origin().y - l.runs[1].origin().y, spacing, 1e-9);
  }
  // Rotated by 90°: the second line lies to the right of the first.
  m.attachment = Attachment::TopLeft;
  m.rotation = 90;
  const TextLayout l = LayoutMText(d, m);
  EXPECT_NEAR(l.runs[1].origin().x - l.runs[0].origin().x, spacing, 1e-9);
  EXPECT_NEAR(l.runs[1].origin().y, l.runs[0].origin().y, 1e-9);
}

TEST(TextLayout, TextsOfInsertsAndDimensionsInDrawingCoordinates) {
  Drawing d = WithStyle(1, 15);
  Block b;
  b.name = "mark";
  b.base = {1, 0};
  Entity t;
  Text text;
  text.insert = {1, 0};
  text.height = 2;
  text.text = "Ra";
  t.shape = text;
  b.entities.push_back(t);
  d.blocks.push_back(b);
  Entity ins;
  ins.shape = Insert{"mark", {100, 100}, 2, 2, 90};
  const TextLayout l = LayoutEntityTexts(d, ins);
  ASSERT_EQ(l.runs.size(), 1u);
  const TextRun& r = l.runs[0];
  // At the insert's point, turned by 90°, twice as long and as tall, leaning
  // forward (up the sheet).
  const double lean = std::tan(15 * 3.14159265358979 / 180);
  EXPECT_NEAR(r.origin().x, 100, 1e-9);
  EXPECT_NEAR(r.origin().y, 100, 1e-9);
  EXPECT_NEAR(r.frame.apply({r.advance, 0}).x, 100, 1e-9);
  EXPECT_NEAR(r.frame.apply({r.advance, 0}).y, 100 + 2 * TextAdvance("Ra", 2), 1e-9);
  EXPECT_NEAR(r.frame.apply({0, 2}).x, 100 - 4, 1e-9);
  EXPECT_NEAR(r.frame.apply({0, 2}).y, 100 + 4 * lean, 1e-9);
  // The outline lies within the ink box.
  for (const OutlineStep& s : RunOutline(r))
    if (s.kind != OutlineStep::Kind::Close) {
      EXPECT_LE(s.p[0].x, Right(r.ink) + 1e-6);
      EXPECT_GE(s.p[0].y, Bottom(r.ink) - 1e-6);
    }

  Dimension dim;
  dim.p1 = {0, 0};
  dim.p2 = {30, 0};
  dim.location = {15, -10};
  dim.measurement = 30;
  dim.text = "%%c30h6";
  Entity de;
  de.shape = dim;
  const TextLayout dl = LayoutEntityTexts(d, de);
  ASSERT_EQ(dl.lines.size(), 1u);
  EXPECT_EQ(dl.lines[0].text, "Ø30h6");
  EXPECT_NEAR(Bottom(dl.lines[0].cell), -10, 2);
}

}  // namespace
}  // namespace virdal::cad::test
