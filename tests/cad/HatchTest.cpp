// Hatching: PLINE and -HATCH answered as the CAD program's command line takes
// them, the hatch's lines cut to its loops, the HATCH entity in the DXF file
// read back by the engine, ezdxf and LibreCAD.

#include "CadTestSupport.h"
#include "Dxf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace virdal::cad::test {
namespace {

// Follows a hatch from the typed script to the file on disk and back. RunBare and RunTyped turn a
// script, with ⏎ for each Enter, into a drawing and its messages, and the tests then look at the
// Hatch shapes, their pattern lines and the segments cut to the loops. The DXF tests write such a
// drawing and read it with ReadDxf, ezdxf or LibreCAD; the last two skip when their tools are
// absent. External programs run through the shell helper, which returns the exit status, or -1 if
// the command could not start or did not exit normally.
int Shell(const std::string& command, std::string* out = nullptr) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  std::string text;
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
  const int status = pclose(p);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
// The shell's own lookup finds the program without running it, and status 0 means it was found.
bool Have(const std::string& program) { return Shell("command -v " + program + " >/dev/null 2>&1") == 0; }

// The pointers lead into d.entities, so the drawing must outlive them and its entities must not be
// changed meanwhile.
std::vector<const Hatch*> Hatches(const Drawing& d) {
  std::vector<const Hatch*> out;
  for (const Entity& e : d.entities)
    if (const auto* h = std::get_if<Hatch>(&e.shape)) out.push_back(h);
  return out;
}

// Each message ends with a newline, so an expected text can span two consecutive messages, as the
// open polyline case below does.
std::string AllMessages(const std::vector<Message>& messages) {
  std::string s;
  for (const Message& m : messages) s += m.text + "\n";
  return s;
}

// The section's outline as one closed polyline, hatched by selecting it last.
const char* kHatchedRectangle =
    "_.-layer⏎_s⏎Shtrichovka⏎⏎_.pline⏎0,0⏎40,0⏎40,20⏎0,20⏎_c⏎"
    "_.-hatch⏎_p⏎ANSI31⏎2⏎15⏎_s⏎_l⏎⏎⏎";

TEST(HatchCommand, SelectsTheLastPolylineAndTakesPatternScaleAndAngle) {
  // The shared script only sets the layer Shtrichovka; it is made first here with _m, since a bare
  // drawing may not have it.
  const RunResult r = RunBare(std::string("_.-layer⏎_m⏎Shtrichovka⏎⏎") + kHatchedRectangle);
  EXPECT_EQ(AllMessages(r.messages), "");
  ASSERT_EQ(r.d.entities.size(), 2u);
  const auto* pl = std::get_if<Polyline>(&r.d.entities[0].shape);
  ASSERT_NE(pl, nullptr);
  EXPECT_TRUE(pl->closed);
  // Closing is a flag and not a fifth vertex: the first point is not repeated at the end.
  EXPECT_EQ(pl->vertices, (std::vector<Point>{{0, 0}, {40, 0}, {40, 20}, {0, 20}}));
  const auto* h = std::get_if<Hatch>(&r.d.entities[1].shape);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(r.d.entities[1].layer, "Shtrichovka");
  EXPECT_EQ(h->pattern, "ANSI31");
  EXPECT_DOUBLE_EQ(h->scale, 2);
  EXPECT_DOUBLE_EQ(h->angle, 15);
  ASSERT_EQ(h->loops.size(), 1u);
  EXPECT_EQ(h->loops[0], pl->vertices);
  // ANSI31: lines at 45° + the angle, 3.175 × the scale apart.
  ASSERT_EQ(h->lines.size(), 1u);
  // 45° of the pattern plus the 15° typed in the script.
  EXPECT_NEAR(h->lines[0].angle, 60, 1e-9);
  const Point n = Direction(150);
  // 150° is perpendicular to lines at 60°. Projecting the offset on that direction leaves the
  // spacing alone, 3.175 × 2 = 6.35, whatever shift the offset has along the lines.
  EXPECT_NEAR(h->lines[0].offset.x * n.x + h->lines[0].offset.y * n.y, 6.35, 1e-9);
}

// A refused answer must leave the command at the same prompt, so the next answer in the script is
// taken in its place. After BRICK is refused, ANSI31 answers the pattern prompt and one hatch is
// still built.
TEST(HatchCommand, RefusedAnswersAreToldAndTheCommandGoesOn) {
  struct Case {
    const char* name;
    const char* script;
    const char* says;  // a piece of the messages
    // How many hatches the drawing ends with: 1 where a later answer makes up for the refused one,
    // 0 where the command gives up.
    std::size_t hatches;
  };
  const std::vector<Case> cases = {
      {"an internal point", "_.pline⏎0,0⏎10,0⏎10,10⏎_c⏎_.-hatch⏎5,5⏎_s⏎_l⏎⏎⏎",
       "ответ «5,5» не принят: контур по внутренней точке не ищется", 1},
      {"an unknown pattern, then ANSI31", "_.pline⏎0,0⏎10,0⏎10,10⏎_c⏎_.-hatch⏎_p⏎BRICK⏎ANSI31⏎⏎⏎_s⏎_l⏎⏎⏎",
       "ответ «BRICK» не принят: образец штриховки не известен: есть ANSI31.", 1},
      {"a scale of zero", "_.pline⏎0,0⏎10,0⏎10,10⏎_c⏎_.-hatch⏎_p⏎ansi31⏎0⏎1⏎0⏎_s⏎_l⏎⏎⏎",
       "ответ «0» не принят: масштаб образца должен быть положительным.", 1},
      {"an open polyline", "_.pline⏎0,0⏎10,0⏎10,10⏎⏎_.-hatch⏎_s⏎_l⏎⏎⏎",
       "не замкнутая полилиния: контуром штриховки он не стал.\n"
       "Команда -HATCH: контур не выбран: штриховка не построена.",
       0},
      {"a line", "_.line⏎0,0⏎10,0⏎⏎_.-hatch⏎_s⏎_l⏎⏎⏎", "не замкнутая полилиния", 0},
      {"nothing selected", "_.-hatch⏎⏎", "контур не выбран: штриховка не построена.", 0},
      {"a scale too fine for the area", "_.pline⏎0,0⏎800,0⏎800,500⏎_c⏎_.-hatch⏎_p⏎ANSI31⏎0.001⏎0⏎_s⏎_l⏎⏎⏎",
       "штриховка не построена: при масштабе 0.001 в контуре было бы больше 20000 линий.", 0},
      {"close after one segment", "_.pline⏎0,0⏎10,0⏎_c⏎10,10⏎_c⏎_.-hatch⏎_s⏎_l⏎⏎⏎",
       "ответ «_c» не принят: требуется точка или ключевое слово (Undo)", 1},
  };
  for (const Case& c : cases) {
    const RunResult r = RunBare(c.script);
    const std::string said = AllMessages(r.messages);
    EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ":\n" << said;
    EXPECT_EQ(Hatches(r.d).size(), c.hatches) << c.name << ":\n" << said;
  }
}

// The second -hatch goes straight to selecting, with no _p, so its scale 2 and angle 15 can only
// come from the first one.
TEST(HatchCommand, TheLastPatternIsTheNextDefault) {
  const RunResult r = RunBare(std::string(kHatchedRectangle) + "_.pline⏎50,0⏎60,0⏎60,10⏎_c⏎_.-hatch⏎_s⏎_l⏎⏎⏎");
  const auto hatches = Hatches(r.d);
  ASSERT_EQ(hatches.size(), 2u) << AllMessages(r.messages);
  EXPECT_DOUBLE_EQ(hatches[1]->scale, 2);
  EXPECT_DOUBLE_EQ(hatches[1]->angle, 15);
}

// Whether `p` lies inside the loops (odd parity, by a ray to the right).
bool Inside(const std::vector<std::vector<Point>>& loops, Point p) {
  // Each edge crossed flips the answer, so a point in a hole crosses both outlines and comes out
  // as outside. Comparing with > on both ends counts a shared vertex once and skips horizontal
  // edges, which also keeps the divisor from being zero.
  bool in = false;
  for (const auto& loop : loops)
    for (std::size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++)
      if ((loop[i].y > p.y) != (loop[j].y > p.y) &&
          p.x < (loop[j].x - loop[i].x) * (p.y - loop[i].y) / (loop[j].y - loop[i].y) + loop[i].x)
        in = !in;
  return in;
}

TEST(HatchSegments, LieInsideTheLoopsOnlyAndEndOnThem) {
  // An L-shaped outline with a square hole: lines cross the notch and the hole.
  Hatch h;
  h.loops = {{{0, 0}, {60, 0}, {60, 20}, {20, 20}, {20, 50}, {0, 50}}, {{5, 5}, {12, 5}, {12, 12}, {5, 12}}};
  // The pattern adds its own 45°, so these give lines at 45°, 75°, 90° and 135°, including some
  // parallel to the outline's upright edges.
  for (double angle : {0.0, 30.0, 45.0, 90.0}) {
    h.lines = HatchPatternLines("ANSI31", 0.5, angle);
    const std::vector<Line> segments = HatchSegments(h);
    // Guards the loop below, which would pass without checking anything if no segments came back.
    ASSERT_GT(segments.size(), 40u) << angle;
    double inked = 0;
    for (const Line& l : segments) {
      // Points slightly in from both ends are tested, because the ends lie on the outline, where
      // the parity test can go either way.
      for (double t : {0.02, 0.5, 0.98}) EXPECT_TRUE(Inside(h.loops, l.a + (l.b - l.a) * t)) << angle;
      // Just past either end lies outside: each piece runs from edge to edge.
      const Point u = (l.b - l.a) * (1 / Distance(l.a, l.b));
      EXPECT_FALSE(Inside(h.loops, l.a - u * 0.01)) << angle;
      EXPECT_FALSE(Inside(h.loops, l.b + u * 0.01)) << angle;
      inked += Distance(l.a, l.b);
    }
    // The lines' length × their spacing is the hatched area.
    const double area = 60 * 20 + 20 * 30 - 7 * 7;
    // The area is 1200 + 600 - 49 = 1751 and the spacing 1.5875. Summing strips only approximates
    // the area at the edges, hence the 3 % tolerance.
    EXPECT_NEAR(inked * 3.175 * 0.5, area, area * 0.03) << angle;
  }
}

TEST(SectionHatchScale, SpacingOneToTenMillimetresOnTheSheet) {
  // The pairs are area and expected spacing. They fit a tenth of the area's square root, rounded
  // to half a millimetre and held between 1 and 10: 900 gives 3, 3000 gives 5.48 and so 5.5, while
  // 25 would give 0.5 and is raised to 1.
  const std::vector<std::pair<double, double>> cases = {
      {0, 1}, {25, 1}, {400, 2}, {900, 3}, {2500, 5}, {3000, 5.5}, {10000, 10}, {1e6, 10}};
  // The scale is multiplied by the pattern's own spacing of 3.175 to compare millimetres on the
  // sheet.
  for (const auto& [area, spacing] : cases) EXPECT_NEAR(SectionHatchScale(area) * 3.175, spacing, 1e-9) << area;
}

TEST(HatchDxf, ReadsBackWhatWasWritten) {
  const RunResult r = RunTyped(kHatchedRectangle);
  TempDir dir;
  WriteDxf(r.d, dir.file("h.dxf"));
  const Drawing back = ReadDxf(dir.file("h.dxf"));
  const auto hatches = Hatches(back);
  ASSERT_EQ(hatches.size(), 1u);
  const Hatch& h = *hatches[0];
  EXPECT_EQ(h.pattern, "ANSI31");
  EXPECT_DOUBLE_EQ(h.scale, 2);
  EXPECT_DOUBLE_EQ(h.angle, 15);
  ASSERT_EQ(h.loops.size(), 1u);
  EXPECT_EQ(h.loops[0], (std::vector<Point>{{0, 0}, {40, 0}, {40, 20}, {0, 20}}));
  ASSERT_EQ(h.lines.size(), 1u);
  EXPECT_NEAR(h.lines[0].angle, 60, 1e-9);
  // The same number of segments from both hatches shows that the pattern lines and loops read from
  // the file still cut alike, beyond the fields compared above.
  EXPECT_EQ(HatchSegments(h).size(), HatchSegments(*Hatches(r.d)[0]).size());
  const Polyline* pl = nullptr;
  for (const Entity& e : back.entities)
    if (const auto* p = std::get_if<Polyline>(&e.shape)) pl = p;
  ASSERT_NE(pl, nullptr);
  EXPECT_TRUE(pl->closed);
  EXPECT_EQ(pl->vertices.size(), 4u);
}

TEST(HatchDxf, EzdxfReadsPatternScaleAngleAndBoundary) {
#ifndef VIRDAL_PYTHON
  GTEST_SKIP() << "no Debian python3";
#else
  // Importing the module is tried first, so a Python without ezdxf skips the test instead of
  // failing it.
  if (Shell(std::string(VIRDAL_PYTHON) + " -c 'import ezdxf' 2>/dev/null") != 0) GTEST_SKIP() << "no python3-ezdxf";
  const RunResult r = RunTyped(kHatchedRectangle);
  TempDir dir;
  WriteDxf(r.d, dir.file("h.dxf"));
  // The stream is a temporary, closed at the end of this statement, so the script is complete on
  // disk before Python runs it.
  std::ofstream(dir.file("check.py")) << R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print("errors", len(doc.audit().errors))
for h in doc.modelspace().query("HATCH"):
    print(h.dxf.layer, h.dxf.pattern_name, "solid" if h.dxf.solid_fill else "pattern",
          "%g %g" % (h.dxf.pattern_scale, h.dxf.pattern_angle))
    for path in h.paths:
        print("path", " ".join("%g,%g" % (v[0], v[1]) for v in path.vertices), "closed" if path.is_closed else "open")
    for line in h.pattern.lines:
        print("line %g %.4f,%.4f" % (line.angle, line.offset[0], line.offset[1]))
    print("seeds", len(h.seeds))
for p in doc.modelspace().query("LWPOLYLINE"):
    print("polyline", len(p), "closed" if p.closed else "open")
)PY";
  std::string out;
  // The whole output is compared, so an extra hatch, path or audit error fails too. The offset is
  // 6.35 along 150°: 6.35 × cos 150° = -5.4993 and 6.35 × sin 150° = 3.1750.
  ASSERT_EQ(Shell(std::string(VIRDAL_PYTHON) + " " + dir.file("check.py") + " " + dir.file("h.dxf"), &out), 0) << out;
  // Offset: 6.35 across lines at 60°, in drawing coordinates.
  EXPECT_EQ(out,
            "errors 0\n"
            "Shtrichovka ANSI31 pattern 2 15\n"
            "path 0,0 40,0 40,20 0,20 closed\n"
            "line 60 -5.4993,3.1750\n"
            "seeds 1\n"
            "polyline 4 closed\n");
#endif
}

TEST(HatchDxf, LibreCadConvertsAFileWithAHatch) {
  if (!Have("librecad") || !Have("xvfb-run") || !Have("pdftoppm")) GTEST_SKIP() << "no librecad, xvfb-run or pdftoppm";
  // The same rectangle with and without its hatch: LibreCAD's page of the
  // hatched one has ink in the middle of the rectangle, the other none.
  const std::string rectangle = "_.pline⏎100,100⏎400,100⏎400,300⏎100,300⏎_c⏎";
  TempDir dir;
  const std::string d = dir.path().string();
  // Draws the script, converts it to PDF and then to a grey image, and returns the share of dark
  // pixels in the middle of the page, or -1 if there is no usable image.
  auto inkInTheMiddle = [&](const std::string& name, const std::string& script) {
    const RunResult r = RunBare(script);
    WriteDxf(r.d, dir.file(name + ".dxf"));
    std::string out;
    // HOME points into the temporary directory to keep the user's own settings out of it. xvfb-run
    // supplies a display, -a picks a free number for it, and timeout ends a conversion that hangs.
    const int status = Shell("cd '" + d + "' && HOME='" + d + "' timeout 120 xvfb-run -a librecad dxf2pdf -a -o " +
                                 name + ".pdf " + name + ".dxf 2>&1 && pdftoppm -r 60 -gray " + name + ".pdf " + name +
                                 " 2>&1",
                             &out);
    EXPECT_EQ(status, 0) << out;
    std::string page;
    // pdftoppm adds a page number to the name it is given, so the image is found by prefix and
    // extension.
    for (const auto& f : std::filesystem::directory_iterator(dir.path()))
      if (f.path().extension() == ".pgm" && f.path().filename().string().rfind(name, 0) == 0) page = f.path().string();
    if (page.empty()) return -1.0;
    std::ifstream in(page, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // Exactly one whitespace byte separates the header from the pixels. Formatted reading leaves
    // it in the stream, and it would shift every pixel by one.
    in.get();
    const std::string pixels((std::istreambuf_iterator<char>(in)), {});
    // The image has one byte per pixel, so this check keeps the indexing below within bounds.
    if (pixels.size() != static_cast<std::size_t>(w) * h) return -1.0;
    // -a fits the drawing to the page: its middle lies inside the rectangle.
    int dark = 0, all = 0;
    // Only the middle fifth in each direction is counted. The cast to unsigned char matters
    // because a signed char would turn light pixels negative, and they would count as dark.
    for (int y = h * 2 / 5; y < h * 3 / 5; ++y)
      for (int x = w * 2 / 5; x < w * 3 / 5; ++x, ++all) dark += static_cast<unsigned char>(pixels[y * w + x]) < 200;
    return static_cast<double>(dark) / all;
  };
  const double bare = inkInTheMiddle("bare", rectangle);
  const double hatched =
      inkInTheMiddle("hatched", rectangle + "_.-hatch⏎_p⏎ANSI31⏎5⏎0⏎_s⏎_l⏎⏎⏎");
  // A failed conversion returns -1, which would otherwise satisfy the upper limit on the bare
  // page.
  ASSERT_GE(bare, 0);
  ASSERT_GE(hatched, 0);
  EXPECT_LT(bare, 0.001);
  EXPECT_GT(hatched, 0.01);
  // The upper limit tells separate lines from a solid fill, which would darken nearly the whole
  // middle.
  EXPECT_LT(hatched, 0.6);
}

}  // namespace
}  // namespace virdal::cad::test
