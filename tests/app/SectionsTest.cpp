// Sections А-А and Б-Б of the program's own drawing: drawn from the drill's
// model, each outline one closed polyline hatched with ANSI31, every
// dimension measuring what its text writes; read back by the engine's own
// check, by ezdxf and by LibreCAD.

#include "app/DrawingLayout.h"
#include "drawing/DrillGeometry.h"
#include "sizing/NumberText.h"
#include "cad/Dxf.h"
#include "drawing/SectionHatch.h"
#include "sizing/SizeCalculation.h"
#include "tests/support/SweepDrills.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace virdal {
namespace {

PartTexts Texts() { return {"000.000-01", "Сверло", "Сталь У12А", "1050-74", "0,120"}; }

struct Hole {
  double d, h;
  std::string name() const {
    std::ostringstream o;
    o << "Ø" << d << " × " << h;
    return o.str();
  }
};

// The range's sweep, the range's corners beyond it, and drills at random
// within and a little beyond it (a fixed seed): a few hundred holes.
std::vector<Hole> Holes() {
  std::vector<Hole> out;
  for (const test::SweepDrill& s : test::SweepDrills()) out.push_back({s.diameter, s.depth});
  for (double d : {0.06, 0.08, 60.0, 80.0})
    for (double k : {1.0, 15.0, 20.0}) out.push_back({d, d * k});
  for (double d : {0.5, 10.0, 50.0}) out.push_back({d, d * 0.5});
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> logD(std::log(0.08), std::log(65.0)), ratio(0.8, 17);
  for (int i = 0; i < 200; ++i) {
    const double d = std::round(std::exp(logD(rng)) * 1000) / 1000;
    out.push_back({d, std::round(d * ratio(rng) * 1000) / 1000});
  }
  return out;
}

int Shell(const std::string& command, std::string* out = nullptr) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  std::string text;
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  const int status = pclose(p);
  if (out) *out = text;
  return status;
}

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    char tmpl[] = "/tmp/virdal-sections-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

bool IsSectionPart(const cad::SheetPart& p) { return p.name.rfind("сечение", 0) == 0; }

bool InPart(const cad::SheetPart& p, const cad::Entity& e) { return e.handle >= p.first && e.handle < p.end; }

bool PointInLoop(cad::Point p, const std::vector<cad::Point>& loop) {
  bool in = false;
  for (std::size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
    const cad::Point a = loop[i], b = loop[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// The model's violations that concern a section (a part that cannot exist
// as drawn there: its outline may cross itself).
bool SectionCannotExist(const geometry::DrillGeometry& g) {
  for (const geometry::GeometryIssue& v : g.violations)
    if (v.code == "land-aa" || v.code == "relief-aa" || v.code == "land-bb" || v.code == "section-aa-place")
      return true;
  return false;
}

// Over the sweep: the engine's rules on what a view draws find nothing in
// either section — closed, uncrossed outlines, hatched, every dimension's
// drawn value its text's at the section's scale (0,5 % or 0,05 mm, 0,2°) —
// and each section holds one hatch, ANSI31 at 0°, whose boundary is the
// closed polyline drawn just before it, its lines inside that boundary,
// spaced by the section's area.
TEST(FittedSections, DrawnFromTheModelAcrossTheRange) {
  int drawn = 0;
  for (const Hole& hole : Holes()) {
    SCOPED_TRACE(hole.name());
    const Sizes s = CalculateSizes(hole.d, hole.h);
    const geometry::DrillGeometry g = geometry::BuildDrillGeometry(s);
    const ChosenDrawing c = BuildChosenDrawing(s, Texts(), ',', DrawingLayout::Fitted);
    const CheckedDrawing checked = CheckDrawingScript(c.script, c.stages, false);
    const cad::Drawing& d = checked.drawing;
    for (const cad::Violation& v : cad::CheckSheetDrawing(d, checked.parts).violations) {
      if (v.text.find("сечение") == std::string::npos) continue;
      // A section the sizes make impossible may cross itself; nothing else.
      if (SectionCannotExist(g) && v.rule == cad::Rule::OutlineCrosses) continue;
      ADD_FAILURE() << v.text;
    }
    for (const cad::SheetPart& p : checked.parts) {
      if (!IsSectionPart(p)) continue;
      SCOPED_TRACE(p.name);
      const cad::Polyline* outline = nullptr;
      std::vector<const cad::Hatch*> hatches;
      for (const cad::Entity& e : d.entities) {
        if (!InPart(p, e)) continue;
        if (const auto* pl = std::get_if<cad::Polyline>(&e.shape); pl && pl->closed && hatches.empty()) outline = pl;
        if (const auto* h = std::get_if<cad::Hatch>(&e.shape)) {
          hatches.push_back(h);
          EXPECT_EQ(e.layer, "Shtrichovka");
        }
      }
      ASSERT_EQ(hatches.size(), 1u);
      ASSERT_NE(outline, nullptr);
      const cad::Hatch& h = *hatches[0];
      EXPECT_EQ(h.pattern, "ANSI31");
      EXPECT_EQ(h.angle, 0);
      ASSERT_EQ(h.loops.size(), 1u);
      EXPECT_EQ(h.loops[0].size(), outline->vertices.size());
      for (std::size_t i = 0; i < std::min(h.loops[0].size(), outline->vertices.size()); ++i)
        EXPECT_LT(cad::Distance(h.loops[0][i], outline->vertices[i]), 1e-9);
      EXPECT_DOUBLE_EQ(h.scale, SectionHatchScale(std::abs(cad::LoopArea2(h.loops[0])) / 2));
      const std::vector<cad::Line> lines = cad::HatchSegments(h);
      // A section narrower than its lines' spacing on the sheet may hold none.
      cad::Point lo = h.loops[0][0], hi = lo;
      for (const cad::Point& q : h.loops[0]) lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)}, hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
      if (std::min(hi.x - lo.x, hi.y - lo.y) > 2 * 3.175 * h.scale) EXPECT_FALSE(lines.empty());
      for (const cad::Line& l : lines) {
        if (cad::Distance(l.a, l.b) < 1e-6) continue;
        EXPECT_TRUE(PointInLoop((l.a + l.b) * 0.5, h.loops[0]));
      }
    }
    ++drawn;
  }
  EXPECT_GT(drawn, 250);
}

// The texts keep the sizes' numbers, the deviation with the setting's
// separator like its nominal; the aligned dimension is sent without the
// vertical answer, and the engine has nothing to say about either section.
TEST(FittedSections, TextsFollowTheSeparatorAndTheEngineHasNoMessage) {
  const Sizes s = CalculateSizes(2.5, 14);
  for (const char sep : {',', '.'}) {
    SCOPED_TRACE(std::string(1, sep));
    const ChosenDrawing c = BuildChosenDrawing(s, Texts(), sep, DrawingLayout::Fitted);
    const std::string aa = c.script.substr(c.stages[3].begin, c.stages[4].begin - c.stages[3].begin);
    const std::string bb = c.script.substr(c.stages[4].begin, c.stages[5].begin - c.stages[4].begin);
    const std::string land = PlainNumberText(s.р13, sep) + "{}{\\H0.71x;\\C3;\\S ^-0" + sep + "05;}";
    EXPECT_NE(aa.find(land), std::string::npos) << aa;
    EXPECT_NE(bb.find(land), std::string::npos) << bb;
    EXPECT_NE(aa.find("20%%d%%p1%%d\r"), std::string::npos);
    EXPECT_NE(bb.find("60%%d%%p1%%d\r"), std::string::npos);
    EXPECT_EQ(bb.find("_v\r"), std::string::npos);
    EXPECT_NE(aa.find("_.-hatch\r_p\rANSI31\r"), std::string::npos);
    EXPECT_NE(bb.find("_.-hatch\r_p\rANSI31\r"), std::string::npos);
  }
  // Across the range, a land written as «0» included (Ø0,1 × 0,1: its
  // dimension, whose origins would meet, is left out).
  for (const Hole& hole : std::vector<Hole>{{0.1, 0.1}, {0.1, 1}, {2.5, 14}, {9, 135}, {50, 750}}) {
    SCOPED_TRACE(hole.name());
    const Sizes sh = CalculateSizes(hole.d, hole.h);
    const ChosenDrawing c = BuildChosenDrawing(sh, Texts(), ',', DrawingLayout::Fitted);
    const std::string sections = c.script.substr(c.stages[3].begin, c.stages[5].begin - c.stages[3].begin);
    EXPECT_EQ(sections.find("^-0,05;}") == std::string::npos, PlainNumberText(sh.р13) == "0");
    const CheckedDrawing checked = CheckDrawingScript(c.script, c.stages, false);
    for (const cad::Message& m : checked.run.messages)
      if (m.position >= c.stages[3].begin && m.position < c.stages[5].begin) ADD_FAILURE() << m.text;
  }
}

#ifdef VIRDAL_PYTHON
// ezdxf reads the sections back from the DXF the engine writes: each HATCH
// ANSI31 with one closed path equal to a closed LWPOLYLINE of the drawing,
// and every dimension of a section measures, by ezdxf's own reckoning from
// its definition points, what its text writes at the section's scale.
TEST(FittedSections, EzdxfReadsTheHatchesAndMeasuresTheDimensions) {
  if (Shell(std::string(VIRDAL_PYTHON) + " -c 'import ezdxf'") != 0) GTEST_SKIP() << "no python3-ezdxf";
  TempDir dir;
  std::ofstream(dir.file("read.py")) << R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
polylines = [tuple((round(p[0], 6), round(p[1], 6)) for p in pl.get_points("xy")) for pl in msp.query("LWPOLYLINE") if pl.closed]
for h in msp.query("HATCH"):
    paths = list(h.paths)
    vs = tuple((round(v[0], 6), round(v[1], 6)) for v in paths[0].vertices) if paths else ()
    print("hatch", h.dxf.pattern_name, len(paths), "outline" if vs in polylines else "no-outline")
for dim in msp.query("DIMENSION"):
    text = dim.dxf.text
    # The sections' own: the angles р11, р12 (±1°) and the lands р13 (-0,05).
    if not text.endswith("%%d%%p1%%d") and "^-0,05;" not in text: continue
    kind = dim.dimtype & 7
    # ezdxf 0.18 projects an aligned dimension on its group 50 angle, which
    # an aligned one has not: its points' distance is what CAD programs measure.
    measured = (dim.dxf.defpoint3 - dim.dxf.defpoint2).magnitude if kind == 1 else dim.get_measurement()
    print("dim", kind, "%.9f" % measured, text.split("{")[0].split("%")[0].replace(",", "."))
)PY";
  for (const Hole& hole : std::vector<Hole>{{0.1, 1}, {2.5, 14}, {9, 135}, {50, 750}, {4, 4}}) {
    SCOPED_TRACE(hole.name());
    const Sizes s = CalculateSizes(hole.d, hole.h);
    const ChosenDrawing c = BuildChosenDrawing(s, Texts(), ',', DrawingLayout::Fitted);
    const CheckedDrawing checked = CheckDrawingScript(c.script, c.stages, false);
    cad::WriteDxf(checked.drawing, dir.file("x.dxf"));
    std::string out;
    ASSERT_EQ(Shell(std::string(VIRDAL_PYTHON) + " " + dir.file("read.py") + " " + dir.file("x.dxf"), &out), 0) << out;
    std::istringstream in(out);
    std::string word;
    int hatches = 0, dims = 0;
    while (in >> word) {
      if (word == "hatch") {
        std::string pattern, outline;
        int paths = 0;
        in >> pattern >> paths >> outline;
        EXPECT_EQ(pattern, "ANSI31");
        EXPECT_EQ(paths, 1);
        EXPECT_EQ(outline, "outline");
        ++hatches;
      } else if (word == "dim") {
        int kind = 0;
        double measured = 0, written = 0;
        std::string text;
        in >> kind >> measured >> text;
        written = std::atof(text.c_str());
        ++dims;
        if (kind == 2) {
          EXPECT_NEAR(measured, written, 0.2) << "angle " << text;
        } else {
          // Linear: А-А's vertical р13, aligned: Б-Б's.
          const double scale = kind == 1 ? c.scales.sectionBB : c.scales.sectionAA;
          EXPECT_NEAR(measured / scale, written, std::max(0.005 * written, 0.05)) << "length " << text;
        }
      } else {
        ADD_FAILURE() << out;
        break;
      }
    }
    EXPECT_EQ(hatches, 2);
    EXPECT_EQ(dims, 4);
  }
}
#endif

// LibreCAD converts a fitted drawing with its hatches to PDF.
TEST(FittedSections, LibreCadConvertsTheHatchedDrawing) {
  auto have = [](const char* tool) { return Shell(std::string("command -v ") + tool) == 0; };
  if (!have("librecad") || !have("xvfb-run")) GTEST_SKIP() << "no librecad or xvfb-run";
  TempDir tmp;
  const std::filesystem::path dir = tmp.path;
  const Sizes s = CalculateSizes(9, 135);
  const ChosenDrawing c = BuildChosenDrawing(s, Texts(), ',', DrawingLayout::Fitted);
  const CheckedDrawing checked = CheckDrawingScript(c.script, c.stages, false);
  cad::WriteDxf(checked.drawing, (dir / "x.dxf").string());
  const std::string d = dir.string();
  const int status = std::system(("cd '" + d + "' && HOME='" + d +
                                  "' timeout 120 xvfb-run -a librecad dxf2pdf -o x.pdf x.dxf >log 2>&1")
                                     .c_str());
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "x.pdf"));
  if (std::filesystem::exists(dir / "x.pdf")) {
    EXPECT_GT(std::filesystem::file_size(dir / "x.pdf"), 1000u);
  }
}

}  // namespace
}  // namespace virdal
