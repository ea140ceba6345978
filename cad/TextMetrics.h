#pragma once
// Text measured and laid out with the drafting font, without any GUI library:
// the font file's own metrics and outlines are read once with FreeType. The
// renderer draws the runs laid out here and the sheet check measures them, so
// that both use the same numbers.
//
// Units: the font's own values are in em (1 = the font's em square); laid-out
// texts are in millimetres of the drawing. A text's height is the height of
// its capitals, as in the CAD program.

#include "cad/Model.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace virdal::cad {

// The font every text of the drawing is set in: an ISO 3098 lettering font
// with Cyrillic letters, shipped beside the executables.
inline constexpr const char* kDraftingFontFile = "osifont.ttf";
inline constexpr const char* kDraftingFontFamily = "osifont";
// The face that sets what the drafting font lacks or draws broken (DejaVu
// Sans: Debian's fonts-dejavu-core; the Windows program's folder has it).
inline constexpr const char* kFallbackFontFile = "DejaVuSans.ttf";
// Slant of the lettering (GOST 2.304 type with 75° to the baseline): the
// font is upright, the text styles slant it by this oblique angle.
inline constexpr double kDraftingSlant = 15;

// The font file is missing or not a font; the message (Russian) names it.
class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One element of an outline: move to p[0], line to p[0], quadratic curve
// through control p[0] to p[1], cubic through p[0], p[1] to p[2], or close
// the contour.
struct OutlineStep {
  enum class Kind : std::uint8_t { Move, Line, Quad, Cubic, Close };
  Kind kind = Kind::Move;
  std::array<Point, 3> p{};
};
using Outline = std::vector<OutlineStep>;

// A TrueType font: metrics and outlines of every glyph its character map
// reaches, each read once, the first time it is asked for. Safe to use from
// every thread at once.
//
// A font may have a fallback face: a character this font has no glyph for,
// or one it draws broken, is set with the fallback's glyph, scaled so that
// the fallback's capitals are as tall as this font's. Texts are measured,
// laid out and drawn through letter(), so that all agree.
class Font {
 public:
  // Reads the font file; throws FontError when it cannot.
  explicit Font(const std::string& path, std::shared_ptr<const Font> fallback = nullptr);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& path() const;
  const std::string& family() const;

  // Glyph of a character; 0 (the font's "missing" glyph) when it has none.
  std::uint32_t glyph(char32_t c) const;
  bool hasCharacter(char32_t c) const { return glyph(c) != 0; }
  // Characters of a UTF-8 text the font has no glyph for, each once, in order.
  std::u32string missing(const std::string& utf8) const;
  // Whether a glyph draws no letter: the font's "missing" glyph, a copy of
  // its outline, or one filled box over most of the glyph's cell (a broken
  // letter; a box is proper only for the block and geometric-shape signs,
  // which are never called broken).
  bool broken(std::uint32_t glyph) const;

  // The glyph a character is set with: this font's, unless it has none or a
  // broken one and the fallback face has a sound one. `fallback` tells
  // which face the glyph belongs to.
  struct Letter {
    std::uint32_t glyph = 0;
    bool fallback = false;
  };
  Letter letter(char32_t c) const;
  // Characters of a UTF-8 text that neither face sets soundly, each once.
  std::u32string unset(const std::string& utf8) const;
  const Font* fallback() const;
  // The face of a letter, and its em in this font's em.
  const Font& face(bool fallback) const;
  double scale(bool fallback) const;

  // In em: capitals' height, how far descenders reach below the baseline
  // (positive), the advance of a glyph, its ink box and outline (y up).
  double capHeight() const;
  double descent() const;
  double advance(std::uint32_t glyph) const;
  struct InkBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return !(x1 > x0 && y1 > y0); }
  };
  InkBox ink(std::uint32_t glyph) const;
  const Outline& outline(std::uint32_t glyph) const;

  // Advance width in mm of a one-line text (UTF-8, control codes already
  // expanded) with capitals `capHeight` mm high, stretched by `widthFactor`.
  double textAdvance(const std::string& utf8, double capHeight, double widthFactor = 1) const;

 private:
  struct Data;
  std::unique_ptr<Data> d_;
};

// Where the drafting font is: the copy beside the executable, else the
// system's (Debian's fonts-osifont, the Windows fonts folder). Empty when
// there is none.
std::string FindDraftingFont();
// Where the fallback face is, looked for the same way (and in the fonts
// folder beside the executable); empty when there is none.
std::string FindFallbackFont();
// The drafting font, read on first use from FindDraftingFont() (or from the
// file given to UseDraftingFont before that), with the fallback face of
// FindFallbackFont() when there is one that reads. Throws FontError naming
// where it was looked for when there is no drafting font.
const Font& DraftingFont();
// Makes `path` the drafting font for the rest of the run (with the same
// fallback face); throws FontError when it is not a font. For programs that
// keep the font elsewhere.
void UseDraftingFont(const std::string& path);

// Width in mm of a one-line text in the drafting font (UTF-8, control codes
// already expanded) at cap height `capHeight`.
double TextAdvance(const std::string& utf8, double capHeight, double widthFactor = 1);
// Width in mm of a multiline-text string on one line (format codes as they
// stand; stacked parts count with the wider of the two), at `height`.
double MTextAdvance(const std::string& raw, double height, double widthFactor = 1);

// --- layout ---------------------------------------------------------------

// A glyph of a run: its index in the font and its start along the run, in mm
// before the width factor.
struct PlacedGlyph {
  std::uint32_t glyph = 0;
  char32_t character = 0;
  double x = 0;
  bool fallback = false;  // a glyph of the drafting font's fallback face
};

// One run of text on one baseline, in one height and colour.
//
// Run space: millimetres, x along the baseline from the run's start before
// the width factor, y up from the baseline, upright. `frame` maps run space
// to drawing coordinates: the width factor, the slant, the text's rotation
// and place, and the transform of any insert that holds the text.
struct TextRun {
  std::string text;       // UTF-8, control codes expanded
  std::size_t line = 0;   // the line of its text it stands on, from the top
  double height = 0;      // cap height in run space, mm
  double advance = 0;     // length in run space, mm, before the width factor
  int colour = -1;        // ACI from a format code; -1: the entity's colour
  Transform frame;
  std::vector<PlacedGlyph> glyphs;
  // Drawing coordinates, corners counter-clockwise from the baseline start:
  // the run's cell (its advance, from the descent to the cap height) and the
  // box of its ink. Both are parallelograms when the text is slanted.
  std::array<Point, 4> cell{};
  std::array<Point, 4> ink{};
  bool hasInk = false;

  Point origin() const { return frame.apply({0, 0}); }
};

// One line of a text, as one string: where it starts and how long it is.
struct TextLine {
  std::string text;     // the runs' texts; a stacked pair as "upper lower"
  double height = 0;    // cap height of the line's own text, run space mm
  double advance = 0;   // length in run space, mm, before the width factor
  Transform frame;      // line space (like run space) to drawing coordinates
  std::array<Point, 4> cell{};  // from the lowest descent to the highest cap
};

struct TextLayout {
  std::vector<TextRun> runs;    // in drawing order
  std::vector<TextLine> lines;  // top down; runs[i].line indexes these
};

// A single-line text with its alignment, in its own width factor; `toDrawing`
// places a text of a block (identity at top level). Its style
// (d.findTextStyle) gives the slant, and a multiline text's width factor.
TextLayout LayoutText(const Drawing& d, const Text& text, const Transform& toDrawing = {});
// A multiline text: format codes (heights, colours, stacked deviations, line
// breaks) and its attachment point.
TextLayout LayoutMText(const Drawing& d, const MText& text, const Transform& toDrawing = {});
// Every text an entity shows: a Text or MText itself, the texts of an
// insert's block (nested inserts too), a dimension's text.
TextLayout LayoutEntityTexts(const Drawing& d, const Entity& e, const Transform& toDrawing = {});

// The glyph outlines of a run in drawing coordinates.
Outline RunOutline(const TextRun& run);

// Share of a stacked part's height left between the upper and lower parts.
inline constexpr double kStackGap = 0.15;
// Baseline distance of multiline text lines, in text heights.
inline constexpr double kLineSpacing = 5.0 / 3.0;

// Transforms: `outer` after `inner`.
Transform Compose(const Transform& outer, const Transform& inner);

}  // namespace virdal::cad
