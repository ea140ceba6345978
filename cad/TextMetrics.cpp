#include "cad/TextMetrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <numbers>
#include <unordered_map>
#if defined(_WIN32)
#include <windows.h>
#endif

namespace virdal::cad {

namespace {

// Next code point of UTF-8 text; malformed bytes give U+FFFD.
char32_t NextCodePoint(const std::string& s, std::size_t& i) {
  const unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  const int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  char32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

std::u32string Decode(const std::string& s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) out += NextCodePoint(s, i);
  return out;
}

struct Decomposer {
  Outline* out;
  double unit;  // em per font unit
  bool open = false;
  Point at(const FT_Vector* v) const { return {v->x * unit, v->y * unit}; }
};

int MoveTo(const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  if (d->open) d->out->push_back({OutlineStep::Kind::Close, {}});
  d->out->push_back({OutlineStep::Kind::Move, {d->at(to)}});
  d->open = true;
  return 0;
}
int LineTo(const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  d->out->push_back({OutlineStep::Kind::Line, {d->at(to)}});
  return 0;
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  d->out->push_back({OutlineStep::Kind::Quad, {d->at(control), d->at(to)}});
  return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  d->out->push_back({OutlineStep::Kind::Cubic, {d->at(c1), d->at(c2), d->at(to)}});
  return 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return {};
  return bytes;
}

std::string ExecutableFolder() {
#if defined(_WIN32)
  wchar_t buf[32768];
  const DWORD n = GetModuleFileNameW(nullptr, buf, 32768);
  const auto u8 = std::filesystem::path(std::wstring(buf, n)).parent_path().u8string();
  return std::string(u8.begin(), u8.end());
#else
  std::error_code ec;
  const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.parent_path().string();
#endif
}

// Where a font file is looked for, in order: beside the executable (and in
// its fonts folder, where the Windows program keeps DejaVu), then the
// system's folder `systemFolder` (Linux) or fonts folders (Windows).
std::vector<std::filesystem::path> FontPlaces(const char* file, bool fontsFolder, const char* systemFolder) {
  namespace fs = std::filesystem;
  std::vector<fs::path> places;
  if (const std::string exe = ExecutableFolder(); !exe.empty()) {
    places.push_back(fs::u8path(exe) / file);
    if (fontsFolder) places.push_back(fs::u8path(exe) / "fonts" / file);
  }
#if defined(_WIN32)
  (void)systemFolder;
  for (const char* var : {"WINDIR", "LOCALAPPDATA"}) {
    if (const char* v = std::getenv(var); v && *v) {
      fs::path p = fs::path(v);
      places.push_back(std::string(var) == "WINDIR" ? p / "Fonts" / file
                                                    : p / "Microsoft" / "Windows" / "Fonts" / file);
    }
  }
#else
  places.push_back(fs::path(systemFolder) / file);
  places.push_back(fs::path("/usr/local/share/fonts") / file);
#endif
  return places;
}

std::vector<std::filesystem::path> FontPlaces() {
  return FontPlaces(kDraftingFontFile, false, "/usr/share/fonts/truetype/osifont");
}

std::string FirstFile(const std::vector<std::filesystem::path>& places) {
  std::error_code ec;
  for (const auto& p : places)
    if (std::filesystem::is_regular_file(p, ec)) {
      const auto u8 = p.u8string();
      return std::string(u8.begin(), u8.end());
    }
  return {};
}

// Characters whose proper glyph is a filled box.
bool BoxIsProper(char32_t c) { return c >= 0x2580 && c <= 0x25FF; }

// One closed contour of four straight sides filling nearly all of its box,
// at least half the advance wide and half the capitals high: a blot where a
// letter should be.
bool IsFilledBox(const Outline& o, const Font::InkBox& box, double advance, double capHeight) {
  if (o.size() < 5 || o.front().kind != OutlineStep::Kind::Move || o.back().kind != OutlineStep::Kind::Close)
    return false;
  std::vector<Point> corners;
  for (std::size_t i = 0; i + 1 < o.size(); ++i) {
    if (i > 0 && o[i].kind != OutlineStep::Kind::Line) return false;
    const Point p = o[i].p[0];
    if (corners.empty() || p.x != corners.back().x || p.y != corners.back().y) corners.push_back(p);
  }
  if (corners.size() > 1 && corners.back().x == corners.front().x && corners.back().y == corners.front().y)
    corners.pop_back();
  if (corners.size() != 4 || box.empty()) return false;
  double area = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const Point a = corners[i], b = corners[(i + 1) % 4];
    area += a.x * b.y - b.x * a.y;
  }
  const double w = box.x1 - box.x0, h = box.y1 - box.y0;
  return std::abs(area) / 2 >= 0.9 * w * h && w >= 0.5 * advance && h >= 0.5 * capHeight;
}

bool SameOutline(const Outline& a, const Outline& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind) return false;
    for (std::size_t k = 0; k < 3; ++k)
      if (a[i].p[k].x != b[i].p[k].x || a[i].p[k].y != b[i].p[k].y) return false;
  }
  return true;
}

}  // namespace

// --- the font -----------------------------------------------------------------

// A glyph's metrics, outline and soundness are read from the face the first
// time the glyph is asked for: a text uses a few dozen of the thousands of
// glyphs a face such as DejaVu Sans has. Reading is behind a mutex, and a
// glyph once read never changes, so one font serves every thread.
struct Font::Data {
  std::string path;
  std::string family;
  double capHeight = 0.7;
  double descent = 0.25;
  double unit = 0;  // em per font unit
  std::unordered_map<char32_t, std::uint32_t> map;
  std::vector<double> advance;
  std::vector<InkBox> ink;
  std::vector<Outline> outline;
  std::vector<std::uint8_t> broken;
  std::unique_ptr<std::atomic<bool>[]> read;  // the glyph's entries above are filled in
  std::vector<std::uint8_t> boxProper;        // glyphs of characters whose glyph is a box
  std::size_t glyphs = 0;
  std::shared_ptr<const Font> fallback;

  std::string bytes;  // the font file, which the face reads from
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  std::mutex reading;

  ~Data() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }

  void need(std::size_t g) {
    if (g >= glyphs || read[g].load(std::memory_order_acquire)) return;
    std::lock_guard lock(reading);
    if (g != 0) load(0);  // every glyph is compared with the "missing" one
    load(g);
  }

 private:
  void load(std::size_t g) {
    if (read[g].load(std::memory_order_relaxed)) return;
    FT_Outline_Funcs funcs{};
    funcs.move_to = MoveTo;
    funcs.line_to = LineTo;
    funcs.conic_to = ConicTo;
    funcs.cubic_to = CubicTo;
    if (!FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) {
      const FT_GlyphSlot slot = face->glyph;
      advance[g] = slot->metrics.horiAdvance * unit;
      if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points != 0) {
        Decomposer dec{&outline[g], unit};
        FT_Outline_Decompose(&slot->outline, &funcs, &dec);
        if (dec.open) outline[g].push_back({OutlineStep::Kind::Close, {}});
        FT_BBox box;
        FT_Outline_Get_BBox(&slot->outline, &box);
        ink[g] = {box.xMin * unit, box.yMin * unit, box.xMax * unit, box.yMax * unit};
      }
    }
    if (g == 0) {
      broken[g] = true;
    } else {
      const Outline& notdef = outline[0];
      const bool copy = !notdef.empty() && SameOutline(outline[g], notdef);
      broken[g] = copy || (!boxProper[g] && IsFilledBox(outline[g], ink[g], advance[g], capHeight));
    }
    read[g].store(true, std::memory_order_release);
  }
};

Font::Font(const std::string& path, std::shared_ptr<const Font> fallback) : d_(std::make_unique<Data>()) {
  d_->path = path;
  d_->fallback = std::move(fallback);
  d_->bytes = ReadFile(path);
  if (d_->bytes.empty()) throw FontError("Шрифт чертежа «" + path + "» не читается.");
  if (FT_Init_FreeType(&d_->lib)) {
    d_->lib = nullptr;
    throw FontError("Не удалось начать работу со шрифтами (FreeType).");
  }
  FT_Face& face = d_->face;
  if (FT_New_Memory_Face(d_->lib, reinterpret_cast<const FT_Byte*>(d_->bytes.data()),
                         static_cast<FT_Long>(d_->bytes.size()), 0, &face) ||
      !FT_IS_SCALABLE(face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE))
    throw FontError("Файл «" + path + "» не является шрифтом TrueType с кодировкой Юникод.");
  d_->unit = 1.0 / face->units_per_EM;
  const double unit = d_->unit;
  d_->family = face->family_name ? face->family_name : "";
  const auto n = static_cast<std::size_t>(face->num_glyphs);
  d_->glyphs = n;
  d_->advance.assign(n, 0);
  d_->ink.assign(n, {});
  d_->outline.assign(n, {});
  d_->broken.assign(n, 0);
  d_->boxProper.assign(n, 0);
  d_->read = std::make_unique<std::atomic<bool>[]>(n);
  d_->map.reserve(n);
  FT_UInt gi = 0;
  for (FT_ULong c = FT_Get_First_Char(face, &gi); gi != 0; c = FT_Get_Next_Char(face, c, &gi)) {
    d_->map.emplace(static_cast<char32_t>(c), gi);
    // A box is the proper glyph of the block and shape signs, unless it is
    // the "missing" glyph's outline.
    if (BoxIsProper(static_cast<char32_t>(c)) && gi < n) d_->boxProper[gi] = 1;
  }

  // Text heights are heights of capitals: the font's own cap height, else
  // the top of its "H". (Read before any glyph's soundness, which the cap
  // height measures.)
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version >= 2 && os2->sCapHeight > 0) {
    d_->capHeight = os2->sCapHeight * unit;
  } else if (const auto h = glyph(U'H'); h && h < n) {
    // The ink of "H" alone, without its soundness (which needs the height).
    FT_Load_Glyph(face, h, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points != 0) {
      FT_BBox box;
      FT_Outline_Get_BBox(&face->glyph->outline, &box);
      const InkBox ink{box.xMin * unit, box.yMin * unit, box.xMax * unit, box.yMax * unit};
      if (!ink.empty()) d_->capHeight = ink.y1;
    }
  }
  double low = 0;
  for (char32_t c : U"gjpqy")
    if (const auto g = glyph(c)) low = std::min(low, this->ink(g).y0);
  d_->descent = low < 0 ? -low : -face->descender * unit;
}

Font::~Font() = default;

const std::string& Font::path() const { return d_->path; }
const std::string& Font::family() const { return d_->family; }

std::uint32_t Font::glyph(char32_t c) const {
  const auto it = d_->map.find(c);
  return it == d_->map.end() ? 0 : it->second;
}

std::u32string Font::missing(const std::string& utf8) const {
  std::u32string out;
  for (char32_t c : Decode(utf8))
    if (!hasCharacter(c) && out.find(c) == std::u32string::npos) out += c;
  return out;
}

bool Font::broken(std::uint32_t g) const {
  if (g >= d_->glyphs) return true;
  d_->need(g);
  return d_->broken[g] != 0;
}

Font::Letter Font::letter(char32_t c) const {
  const std::uint32_t own = glyph(c);
  if (!broken(own) || !d_->fallback) return {own, false};
  const std::uint32_t other = d_->fallback->glyph(c);
  if (d_->fallback->broken(other)) return {own, false};
  return {other, true};
}

std::u32string Font::unset(const std::string& utf8) const {
  std::u32string out;
  for (char32_t c : Decode(utf8)) {
    const Letter l = letter(c);
    if (face(l.fallback).broken(l.glyph) && out.find(c) == std::u32string::npos) out += c;
  }
  return out;
}

const Font* Font::fallback() const { return d_->fallback.get(); }
const Font& Font::face(bool fallback) const { return fallback && d_->fallback ? *d_->fallback : *this; }
double Font::scale(bool fallback) const {
  return fallback && d_->fallback ? d_->capHeight / d_->fallback->capHeight() : 1.0;
}

double Font::capHeight() const { return d_->capHeight; }
double Font::descent() const { return d_->descent; }
double Font::advance(std::uint32_t g) const {
  if (g >= d_->glyphs) return 0;
  d_->need(g);
  return d_->advance[g];
}
Font::InkBox Font::ink(std::uint32_t g) const {
  if (g >= d_->glyphs) return {};
  d_->need(g);
  return d_->ink[g];
}
const Outline& Font::outline(std::uint32_t g) const {
  static const Outline none;
  if (g >= d_->glyphs) return none;
  d_->need(g);
  return d_->outline[g];
}

double Font::textAdvance(const std::string& utf8, double capHeight, double widthFactor) const {
  double em = 0;
  for (char32_t c : Decode(utf8)) {
    const Letter l = letter(c);
    em += face(l.fallback).advance(l.glyph) * scale(l.fallback);
  }
  return em * capHeight / d_->capHeight * widthFactor;
}

// --- the drafting font ----------------------------------------------------------

namespace {
std::mutex fontMutex;
std::unique_ptr<Font> draftingFont;
}  // namespace

std::string FindDraftingFont() { return FirstFile(FontPlaces()); }

std::string FindFallbackFont() {
  return FirstFile(FontPlaces(kFallbackFontFile, true, "/usr/share/fonts/truetype/dejavu"));
}

namespace {
// The fallback face, read once; none when it is not found or does not read
// (the drafting font's own glyphs are drawn then).
std::shared_ptr<const Font> FallbackFace() {
  static const std::shared_ptr<const Font> face = []() -> std::shared_ptr<const Font> {
    const std::string path = FindFallbackFont();
    if (path.empty()) return nullptr;
    try {
      return std::make_shared<const Font>(path);
    } catch (const FontError&) {
      return nullptr;
    }
  }();
  return face;
}
}  // namespace

const Font& DraftingFont() {
  std::lock_guard lock(fontMutex);
  if (!draftingFont) {
    const std::string path = FindDraftingFont();
    if (path.empty()) {
      std::string where;
      for (const auto& p : FontPlaces()) {
        const auto u8 = p.u8string();
        where += (where.empty() ? "" : ", ") + std::string(u8.begin(), u8.end());
      }
      throw FontError(std::string("Шрифт чертежа «") + kDraftingFontFile + "» не найден (искали: " + where +
                      "). Переустановите программу или установите шрифт osifont.");
    }
    draftingFont = std::make_unique<Font>(path, FallbackFace());
  }
  return *draftingFont;
}

void UseDraftingFont(const std::string& path) {
  auto font = std::make_unique<Font>(path, FallbackFace());
  std::lock_guard lock(fontMutex);
  draftingFont = std::move(font);
}

double TextAdvance(const std::string& utf8, double capHeight, double widthFactor) {
  return DraftingFont().textAdvance(utf8, capHeight, widthFactor);
}

double MTextAdvance(const std::string& raw, double height, double widthFactor) {
  const Font& font = DraftingFont();
  double w = 0, line = 0;
  for (const MTextRun& r : ParseMText(raw, height)) {
    const double h = height * r.heightFactor;
    if (r.stacked)
      line += std::max(font.textAdvance(r.upper, h, widthFactor), font.textAdvance(r.lower, h, widthFactor));
    else if (r.text == "\n")
      w = std::max(w, line), line = 0;
    else
      line += font.textAdvance(r.text, h, widthFactor);
  }
  return std::max(w, line);
}

// --- layout ----------------------------------------------------------------------

Transform Compose(const Transform& outer, const Transform& inner) {
  Transform t;
  t.a = outer.a * inner.a + outer.b * inner.d;
  t.b = outer.a * inner.b + outer.b * inner.e;
  t.c = outer.a * inner.c + outer.b * inner.f + outer.c;
  t.d = outer.d * inner.a + outer.e * inner.d;
  t.e = outer.d * inner.b + outer.e * inner.e;
  t.f = outer.d * inner.c + outer.e * inner.f + outer.f;
  return t;
}

namespace {

Transform Translation(Point p) { return {1, 0, p.x, 0, 1, p.y}; }
Transform Rotation(double degrees) {
  const double r = degrees * std::numbers::pi / 180;
  const double c = std::cos(r), s = std::sin(r);
  return {c, -s, 0, s, c, 0};
}
// Width factor, then the slant: the tops of the letters lean forward.
Transform Lettering(double widthFactor, double slant) {
  return {widthFactor, std::tan(slant * std::numbers::pi / 180), 0, 0, 1, 0};
}

struct StyleLook {
  double widthFactor = 1;
  double slant = 0;
};
StyleLook LookOf(const Drawing& d, const std::string& style) {
  StyleLook look;
  if (const TextStyle* st = d.findTextStyle(style.empty() ? d.currentTextStyle : style)) {
    if (st->widthFactor > 0 && std::isfinite(st->widthFactor)) look.widthFactor = st->widthFactor;
    if (std::isfinite(st->obliqueAngle) && std::abs(st->obliqueAngle) < 85) look.slant = st->obliqueAngle;
  }
  return look;
}

std::array<Point, 4> Corners(const Transform& t, double x0, double y0, double x1, double y1) {
  return {t.apply({x0, y0}), t.apply({x1, y0}), t.apply({x1, y1}), t.apply({x0, y1})};
}

// A run of `text` at cap height `h`, its frame given: glyphs, advance, boxes.
TextRun MakeRun(const Font& font, const std::string& text, double h, const Transform& frame) {
  TextRun run;
  run.text = text;
  run.height = h;
  run.frame = frame;
  const double k = h / font.capHeight();
  double x = 0;
  double ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
  for (char32_t c : Decode(text)) {
    const Font::Letter l = font.letter(c);
    const Font& face = font.face(l.fallback);
    const double kg = k * font.scale(l.fallback);
    run.glyphs.push_back({l.glyph, c, x, l.fallback});
    if (const Font::InkBox b = face.ink(l.glyph); !b.empty()) {
      const double gx0 = x + b.x0 * kg, gx1 = x + b.x1 * kg, gy0 = b.y0 * kg, gy1 = b.y1 * kg;
      if (!run.hasInk) ix0 = gx0, ix1 = gx1, iy0 = gy0, iy1 = gy1;
      ix0 = std::min(ix0, gx0), ix1 = std::max(ix1, gx1), iy0 = std::min(iy0, gy0), iy1 = std::max(iy1, gy1);
      run.hasInk = true;
    }
    x += face.advance(l.glyph) * kg;
  }
  run.advance = x;
  run.cell = Corners(frame, 0, -font.descent() * k, x, h);
  run.ink = run.hasInk ? Corners(frame, ix0, iy0, ix1, iy1) : run.cell;
  return run;
}

// A line's runs before placing: offsets in the text's own frame (after the
// width factor, before the slant).
struct Piece {
  std::string text;
  double x = 0, y = 0, height = 0;
  int colour = -1;
};
struct LaidLine {
  std::vector<Piece> pieces;
  std::string text;
  double width = 0;      // after the width factor
  double height = 0;     // the line's own text height
  double capHeight = 0;  // tallest top above the baseline
  double descent = 0;    // lowest bottom below the baseline (stacked parts)
};

TextLine MakeLine(const Font& font, const LaidLine& l, const Transform& place, Point at, double widthFactor,
                  double slant) {
  TextLine line;
  line.text = l.text;
  line.height = l.height;
  line.advance = widthFactor > 0 ? l.width / widthFactor : l.width;
  line.frame = Compose(place, Compose(Translation(at), Lettering(widthFactor, slant)));
  const double low = std::max(l.descent, font.descent() * l.height / font.capHeight());
  line.cell = Corners(line.frame, 0, -low, line.advance, std::max(l.capHeight, l.height));
  return line;
}

void Append(TextLayout& into, TextLayout&& from) {
  const std::size_t base = into.lines.size();
  for (TextRun& r : from.runs) {
    r.line += base;
    into.runs.push_back(std::move(r));
  }
  for (TextLine& l : from.lines) into.lines.push_back(std::move(l));
}

constexpr int kMaxBlockDepth = 16;

void EntityTexts(const Drawing& d, const Entity& e, const Transform& t, int depth, TextLayout& out) {
  if (const auto* text = std::get_if<Text>(&e.shape)) {
    Append(out, LayoutText(d, *text, t));
  } else if (const auto* m = std::get_if<MText>(&e.shape)) {
    Append(out, LayoutMText(d, *m, t));
  } else if (const auto* ins = std::get_if<Insert>(&e.shape)) {
    const Block* block = d.findBlock(ins->block);
    if (!block || depth >= kMaxBlockDepth) return;
    const Transform inner = Compose(t, InsertTransform(*ins, *block));
    for (const Entity& child : block->entities) EntityTexts(d, child, inner, depth + 1, out);
  } else if (const auto* dim = std::get_if<Dimension>(&e.shape)) {
    for (const Entity& part : DimensionGeometry(d, *dim)) EntityTexts(d, part, t, depth + 1, out);
  }
}

}  // namespace

TextLayout LayoutText(const Drawing& d, const Text& text, const Transform& toDrawing) {
  TextLayout out;
  const std::string s = ExpandControlCodes(text.text);
  if (s.empty() || !(text.height > 0) || !std::isfinite(text.height)) return out;
  const Font& font = DraftingFont();
  const StyleLook look = LookOf(d, text.style);
  // A single-line text carries its own width factor (the text command gives
  // it the style's); the style gives the slant.
  const double wf = text.widthFactor > 0 && std::isfinite(text.widthFactor) ? text.widthFactor : 1;
  const double h = text.height;
  const double w = font.textAdvance(s, h, wf);
  double dx = 0, dy = 0;
  switch (text.hAlign) {
    case HAlign::Left: break;
    case HAlign::Centre: dx = -w / 2; break;
    case HAlign::Right: dx = -w; break;
  }
  switch (text.vAlign) {
    case VAlign::Baseline: break;
    case VAlign::Bottom: dy = font.descent() * h / font.capHeight(); break;  // descenders rest on the point
    case VAlign::Middle: dy = -h / 2; break;
    case VAlign::Top: dy = -h; break;
  }
  const bool plain = text.hAlign == HAlign::Left && text.vAlign == VAlign::Baseline;
  const Transform place = Compose(toDrawing, Compose(Translation(plain ? text.insert : text.align),
                                                     Rotation(text.rotation)));
  const Transform frame = Compose(place, Compose(Translation({dx, dy}), Lettering(wf, look.slant)));
  out.runs.push_back(MakeRun(font, s, h, frame));
  LaidLine l;
  l.text = s;
  l.width = w;
  l.height = h;
  l.capHeight = h;
  out.lines.push_back(MakeLine(font, l, place, {dx, dy}, wf, look.slant));
  return out;
}

TextLayout LayoutMText(const Drawing& d, const MText& text, const Transform& toDrawing) {
  TextLayout out;
  const double H = text.height;
  if (!(H > 0) || !std::isfinite(H)) return out;
  const Font& font = DraftingFont();
  const StyleLook look = LookOf(d, text.style);
  const double wf = look.widthFactor;
  std::vector<LaidLine> lines(1);
  lines.back().height = H;
  auto addText = [](LaidLine& line, const std::string& s) {
    if (!line.text.empty() && line.text.back() != ' ' && !s.empty() && s.front() != ' ') line.text += ' ';
    line.text += s;
  };
  for (const MTextRun& run : ParseMText(text.text, H)) {
    LaidLine& line = lines.back();
    const double h = H * run.heightFactor;
    if (!run.stacked && run.text == "\n") {
      lines.emplace_back();
      lines.back().height = h;
      continue;
    }
    if (run.stacked) {
      // Tolerance stack: the two parts one above the other, centred on the
      // middle of the capitals of the surrounding text.
      const double gap = kStackGap * h;
      const double upperBase = H / 2 + gap / 2;
      const double lowerBase = H / 2 - gap / 2 - h;
      const auto blank = [](const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; };
      if (!blank(run.upper)) {
        line.pieces.push_back({run.upper, line.width, upperBase, h, run.colour});
        line.capHeight = std::max(line.capHeight, upperBase + h);
        line.text += run.upper;
      }
      if (!blank(run.lower)) {
        line.pieces.push_back({run.lower, line.width, lowerBase, h, run.colour});
        line.descent = std::max(line.descent, -lowerBase);
        line.capHeight = std::max(line.capHeight, H);
        addText(line, run.lower.substr(run.lower.find_first_not_of(' ')));
      }
      line.width += std::max(font.textAdvance(run.upper, h, wf), font.textAdvance(run.lower, h, wf));
      continue;
    }
    if (run.text.empty()) continue;
    line.pieces.push_back({run.text, line.width, 0, h, run.colour});
    line.text += run.text;
    line.width += font.textAdvance(run.text, h, wf);
    line.capHeight = std::max(line.capHeight, h);
  }
  while (!lines.empty() && lines.back().pieces.empty()) lines.pop_back();
  if (lines.empty()) return out;

  // Baselines top down; the block is the box from the first line's capitals
  // to the last line's baseline (or its stacks, when they reach lower).
  const double spacing = kLineSpacing * H;
  const double top = lines.front().capHeight > 0 ? lines.front().capHeight : H;
  const double lastBase = -spacing * static_cast<double>(lines.size() - 1);
  const double bottom = lastBase - lines.back().descent;

  const int a = std::clamp(static_cast<int>(text.attachment) - 1, 0, 8);
  const int column = a % 3, row = a / 3;
  double oy = 0;  // offset of the first baseline from the insertion point
  if (row == 0) oy = -top;
  else if (row == 1) oy = -(top + bottom) / 2;
  else oy = -bottom;

  const Transform place = Compose(toDrawing, Compose(Translation(text.insert), Rotation(text.rotation)));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LaidLine& l = lines[i];
    double ox = 0;
    if (column == 1) ox = -l.width / 2;
    else if (column == 2) ox = -l.width;
    const double base = oy - spacing * static_cast<double>(i);
    for (const Piece& p : l.pieces) {
      const Transform frame =
          Compose(place, Compose(Translation({ox + p.x, base + p.y}), Lettering(wf, look.slant)));
      TextRun run = MakeRun(font, p.text, p.height, frame);
      run.line = out.lines.size();
      run.colour = p.colour;
      out.runs.push_back(std::move(run));
    }
    out.lines.push_back(MakeLine(font, l, place, {ox, base}, wf, look.slant));
  }
  return out;
}

TextLayout LayoutEntityTexts(const Drawing& d, const Entity& e, const Transform& toDrawing) {
  TextLayout out;
  EntityTexts(d, e, toDrawing, 0, out);
  return out;
}

Outline RunOutline(const TextRun& run) {
  Outline out;
  const Font& font = DraftingFont();
  const double k = run.height / font.capHeight();
  for (const PlacedGlyph& g : run.glyphs) {
    const double kg = k * font.scale(g.fallback);
    const Transform t = Compose(run.frame, Transform{kg, 0, g.x, 0, kg, 0});
    for (OutlineStep s : font.face(g.fallback).outline(g.glyph)) {
      for (Point& p : s.p) p = t.apply(p);
      out.push_back(s);
    }
  }
  return out;
}

}  // namespace virdal::cad
