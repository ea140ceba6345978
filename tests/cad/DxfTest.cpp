// The template and the DXF files: the template file made by its generator,
// what it holds, the drawing read back, and real readers on the written file.

#include "tests/cad/CadTestSupport.h"
#include "cad/Dxf.h"
#include "cad/Extents.h"
#include "cad/TextMetrics.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace virdal::cad::test {
namespace {

std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::filesystem::path TemplateAsset() { return SourceDir() / "assets" / kTemplateFileName; }

// Runs a command; returns its exit status and what it printed on stdout.
int Shell(const std::string& command, std::string* output = nullptr) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  std::string out;
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  if (output) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Have(const std::string& program) { return Shell("command -v " + program + " >/dev/null 2>&1") == 0; }

Drawing RealDrawing() {
  Drawing d = OpenTemplate(TemplateAsset().string());
  RunScript(d, RealScript());
  return d;
}

TEST(TemplateFile, IsWhatItsGeneratorWrites) {
  TempDir dir;
  WriteDxf(MakeTemplate(), dir.file("Shablon.dxf"));
  EXPECT_TRUE(ReadBytes(dir.file("Shablon.dxf")) == ReadBytes(TemplateAsset()))
      << "assets/Shablon.dxf is out of date: run make-shablon assets/Shablon.dxf";
  // Read back, it is the generator's drawing again: batches take the drawing
  // the layout checked on the generator's template as the file's.
  EXPECT_TRUE(DxfText(OpenTemplate(TemplateAsset().string())) == DxfText(MakeTemplate()));
}

TEST(TemplateFile, HoldsTheItemsTheScriptRelies) {
  const Drawing d = OpenTemplate(TemplateAsset().string());
  struct LayerCase {
    const char* name;
    const char* lineType;
    int weight;
  } layers[] = {{"Osnovnie", "Continuous", 50}, {"Osevie", "CENTER", 25},      {"Razmery", "Continuous", 25},
                {"Vspomogatelnie", "Continuous", 25}, {"Shtrichovka", "Continuous", 25}, {"Text", "Continuous", 25}};
  for (const LayerCase& c : layers) {
    SCOPED_TRACE(c.name);
    const Layer* l = d.findLayer(c.name);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->lineType, c.lineType);
    EXPECT_EQ(l->lineWeight, c.weight);
  }
  const LineType* center = d.findLineType("CENTER");
  ASSERT_NE(center, nullptr);
  ASSERT_EQ(center->pattern.size(), 4u);  // dash, gap, short dash, gap
  EXPECT_GT(center->pattern[0], 10);
  const DimStyle* den = d.findDimStyle("Den_stil");
  ASSERT_NE(den, nullptr);
  EXPECT_GE(den->textHeight, 3.5);
  EXPECT_LE(den->textHeight, 5);
  EXPECT_GE(den->arrowSize, 2.5);
  EXPECT_LE(den->arrowSize, 4);
  EXPECT_GE(den->extBeyond, 1);
  EXPECT_LE(den->extBeyond, 2);
  EXPECT_TRUE(den->textAbove);
  EXPECT_EQ(den->textStyle, kDraftingStyle);
  const TextStyle* current = d.findTextStyle(d.currentTextStyle);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->height, 0);
  // Every style is set in the drafting font, slanted, as the texts are drawn.
  ASSERT_FALSE(d.textStyles.empty());
  for (const TextStyle& s : d.textStyles) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(s.font, kDraftingFontFile);
    EXPECT_EQ(s.obliqueAngle, kDraftingSlant);
    EXPECT_EQ(s.widthFactor, kDraftingWidthFactor);
  }
  for (const DimStyle& s : d.dimStyles) EXPECT_EQ(s.textStyle, kDraftingStyle) << s.name;
  for (const char* b : {"sh0_4", "sh0_8", "b", "a1", "a2", "b1", "b2"}) {
    ASSERT_NE(d.findBlock(b), nullptr) << b;
    EXPECT_FALSE(d.findBlock(b)->entities.empty()) << b;
  }
}

TEST(TemplateFile, SheetTextsFallIntoTheirCellsAndNothingLiesInTheMirrorWindows) {
  const Drawing d = RealDrawing();
  // The ten texts of the title block area are the script's last ones.
  struct Cell {
    double x0, y0, x1, y1;
  };
  const Cell designation{716, 45, 836, 60}, name{716, 20, 786, 45}, material{716, 5, 786, 20},
      code{651, 60, 716, 72}, mass{801, 25, 818, 40}, upsideDown{20, 575, 90, 589};
  const Cell cells[] = {designation, upsideDown, name, material, code, mass};
  std::vector<const Text*> texts;
  for (size_t i = d.templateEntities; i < d.entities.size(); ++i)
    if (const Text* t = std::get_if<Text>(&d.entities[i].shape)) texts.push_back(t);
  ASSERT_GE(texts.size(), 6u);
  for (size_t k = 0; k < 6; ++k) {
    const Text& t = *texts[texts.size() - 6 + k];
    const Cell& c = cells[k];
    SCOPED_TRACE(t.text);
    const Point top = t.insert + Direction(t.rotation + 90) * t.height;
    for (Point p : {t.insert, top}) {
      EXPECT_GT(p.x, c.x0);
      EXPECT_LT(p.x, c.x1);
      EXPECT_GT(p.y, c.y0);
      EXPECT_LT(p.y, c.y1);
    }
  }
  // The mirror windows of the main view and view B for this drill.
  const Sizes s = RealSizes();
  Box main, viewB;
  main.add(Point{600 - 5 * (s.р4 + 5), 450 + 5 * (s.р5 / 2 + 5)});
  main.add(Point{600 + 25, 450 - 25});
  viewB.add(Point{700 - 10 * (s.р2 + 5), 250 - 50});
  viewB.add(Point{700 + 10 * (s.р3 / 3 + 5), 250 + 10 * (s.р5 / 2 + 5)});
  for (size_t i = 0; i < d.templateEntities; ++i) {
    const Box b = EntityExtents(d, d.entities[i]);
    EXPECT_FALSE(main.contains(b)) << i;
    EXPECT_FALSE(viewB.contains(b)) << i;
  }
}

TEST(TemplateFile, MissingOrUnreadableIsNamed) {
  TempDir dir;
  try {
    OpenTemplate(dir.file("Shablon.dxf"));
    FAIL();
  } catch (const DxfError& e) {
    EXPECT_NE(std::string(e.what()).find(dir.file("Shablon.dxf")), std::string::npos) << e.what();
  }
  std::ofstream(dir.file("bad.dxf")) << "не чертёж\n";
  EXPECT_THROW(OpenTemplate(dir.file("bad.dxf")), DxfError);
}

TEST(DxfText, CyrillicInCodePage1251OtherCharactersEscaped) {
  struct Case {
    const char* utf8;
    const char* dxf;
  } cases[] = {
      {"Сверло", "\xD1\xE2\xE5\xF0\xEB\xEE"},
      {"Б-Б (M20:1)", "\xC1-\xC1 (M20:1)"},
      {"№ ± °", "\xB9 \xB1 \xB0"},
      {"⌀5", "\\U+23005"},
      {"a\tb", "a b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDxfText(c.utf8), c.dxf);
    if (std::string(c.utf8) != "a\tb") {
      EXPECT_EQ(DecodeDxfText(c.dxf), c.utf8);
    }
  }
  EXPECT_EQ(DecodeDxfText("Сверло", true), "Сверло");
}

TEST(DxfFile, ReadsBackWhatWasWritten) {
  const Drawing d = RealDrawing();
  TempDir dir;
  WriteDxf(d, dir.file("drill.dxf"));
  const Drawing back = ReadDxf(dir.file("drill.dxf"));
  auto count = [](const Drawing& x) {
    std::map<std::string, int> m;
    for (const Entity& e : x.entities) ++m[e.layer + " " + KindName(e)];
    return m;
  };
  EXPECT_EQ(count(back), count(d));
  ASSERT_EQ(back.entities.size(), d.entities.size());
  for (size_t i = 0; i < d.entities.size(); ++i) {
    SCOPED_TRACE(i);
    const Entity& a = d.entities[i];
    const Entity& b = back.entities[i];
    EXPECT_EQ(a.lineWeight, b.lineWeight);
    if (const auto* t = std::get_if<Text>(&a.shape)) {
      EXPECT_EQ(t->text, std::get<Text>(b.shape).text);
      EXPECT_NEAR(t->rotation, std::get<Text>(b.shape).rotation, 1e-9);
      EXPECT_DOUBLE_EQ(t->height, std::get<Text>(b.shape).height);
    }
    if (const auto* dim = std::get_if<Dimension>(&a.shape)) {
      const Dimension& r = std::get<Dimension>(b.shape);
      EXPECT_EQ(dim->text, r.text);
      EXPECT_EQ(dim->kind, r.kind);
      EXPECT_EQ(r.style, "Den_stil");
      EXPECT_NEAR(dim->measurement, r.measurement, 1e-6);
    }
    if (const auto* sp = std::get_if<Spline>(&a.shape)) {
      const Spline& r = std::get<Spline>(b.shape);
      EXPECT_EQ(sp->fitPoints.size(), r.fitPoints.size());
      EXPECT_EQ(sp->controlPoints.size(), r.controlPoints.size());
      ASSERT_EQ(sp->knots.size(), r.knots.size());
      for (size_t k = 0; k < r.knots.size(); ++k) EXPECT_NEAR(sp->knots[k], r.knots[k], 1e-12);
    }
  }
  EXPECT_EQ(back.currentLayer, "Text");
  EXPECT_EQ(back.findLayer("Osevie")->lineType, "CENTER");
}

TEST(DxfFile, AFailedWriteNamesTheFile) {
  TempDir dir;
  const std::string path = dir.file("нет/такой/папки/drill.dxf");
  try {
    WriteDxf(MakeTemplate(), path);
    FAIL();
  } catch (const DxfError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

// ezdxf reads the file, its audit finds no error, and the dimension and
// Cyrillic texts are the ones the script typed.
TEST(RealReaders, Ezdxf) {
#ifndef VIRDAL_PYTHON
  GTEST_SKIP() << "no Debian python3";
#else
  if (Shell(std::string(VIRDAL_PYTHON) + " -c 'import ezdxf' 2>/dev/null") != 0) GTEST_SKIP() << "no python3-ezdxf";
  const Drawing d = RealDrawing();
  TempDir dir;
  WriteDxf(d, dir.file("drill.dxf"));
  std::ofstream(dir.file("check.py")) << R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print("errors", len(auditor.errors))
for e in auditor.errors: print("error", e.message)
msp = doc.modelspace()
for dim in msp.query("DIMENSION"):
    block = doc.blocks.get(dim.dxf.geometry)
    print("dim", len(block) if block is not None else 0, dim.dxf.text)
for t in msp.query("TEXT[layer=='Text']"):
    print("text", t.dxf.text)
)PY";
  std::string out;
  ASSERT_EQ(Shell(std::string(VIRDAL_PYTHON) + " " + dir.file("check.py") + " " + dir.file("drill.dxf"), &out), 0) << out;
  std::string expected = "errors 0\n";
  for (size_t i = d.templateEntities; i < d.entities.size(); ++i)
    if (const auto* dim = std::get_if<Dimension>(&d.entities[i].shape))
      expected += "dim " + std::to_string(DimensionGeometry(d, *dim).size()) + " " + dim->text + "\n";
  for (size_t i = d.templateEntities; i < d.entities.size(); ++i)
    if (const auto* t = std::get_if<Text>(&d.entities[i].shape)) expected += "text " + t->text + "\n";
  EXPECT_EQ(out, expected);
  EXPECT_NE(out.find("text Б-Б (M20:1)"), std::string::npos);
#endif
}

// A file written by ezdxf (code page 1252, Cyrillic as \U+ escapes) reads
// back with its texts, layers and dimension.
TEST(RealReaders, ReadsAFileEzdxfWrote) {
#ifndef VIRDAL_PYTHON
  GTEST_SKIP() << "no Debian python3";
#else
  if (Shell(std::string(VIRDAL_PYTHON) + " -c 'import ezdxf' 2>/dev/null") != 0) GTEST_SKIP() << "no python3-ezdxf";
  TempDir dir;
  std::ofstream(dir.file("make.py")) << R"PY(
import sys, ezdxf
doc = ezdxf.new("R2000")
doc.layers.add("Osevie", color=1, linetype="CENTER")
msp = doc.modelspace()
msp.add_text("Сверло Ø3", dxfattribs={"layer": "Osevie", "height": 5, "insert": (10, 20)})
msp.add_line((0, 0), (10, 0))
dim = msp.add_linear_dim(base=(5, 10), p1=(0, 0), p2=(10, 0), text="%%c10h6")
dim.render()
doc.saveas(sys.argv[1])
)PY";
  ASSERT_EQ(Shell(std::string(VIRDAL_PYTHON) + " " + dir.file("make.py") + " " + dir.file("e.dxf")), 0);
  const Drawing d = ReadDxf(dir.file("e.dxf"));
  ASSERT_NE(d.findLayer("Osevie"), nullptr);
  EXPECT_EQ(d.findLayer("Osevie")->lineType, "CENTER");
  std::vector<std::string> texts, dims;
  for (const Entity& e : d.entities) {
    if (const auto* t = std::get_if<Text>(&e.shape)) texts.push_back(t->text);
    if (const auto* m = std::get_if<Dimension>(&e.shape)) {
      dims.push_back(m->text);
      EXPECT_NEAR(m->measurement, 10, 1e-9);
    }
  }
  EXPECT_EQ(texts, std::vector<std::string>{"Сверло Ø3"});
  EXPECT_EQ(dims, std::vector<std::string>{"%%c10h6"});
#endif
}

// Every text style the drawing uses, as ezdxf reads it, names a font file
// that the program ships or the system has, slanted and narrowed as the
// program draws it, and that font has every character of the sheet.
TEST(RealReaders, EzdxfFindsAFontWithEveryCharacterForEveryStyleInUse) {
#ifndef VIRDAL_PYTHON
  GTEST_SKIP() << "no Debian python3";
#else
  if (Shell(std::string(VIRDAL_PYTHON) + " -c 'import ezdxf' 2>/dev/null") != 0) GTEST_SKIP() << "no python3-ezdxf";
  const Drawing d = RealDrawing();
  TempDir dir;
  WriteDxf(d, dir.file("drill.dxf"));
  std::ofstream(dir.file("styles.py")) << R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
used = {doc.header.get("$DIMTXSTY", "")}
for layout in [doc.modelspace()] + list(doc.blocks):
    for e in layout.query("TEXT MTEXT"):
        used.add(e.dxf.style)
        if e.dxftype() == "TEXT":
            print("text", e.dxf.width, e.dxf.oblique)
for ds in doc.dimstyles:
    used.add(ds.dxf.dimtxsty)
for name in sorted(used):
    st = doc.styles.get(name)
    print("style", name, st.dxf.font, st.dxf.width, st.dxf.oblique)
)PY";
  std::string out;
  ASSERT_EQ(Shell(std::string(VIRDAL_PYTHON) + " " + dir.file("styles.py") + " " + dir.file("drill.dxf"), &out), 0)
      << out;
  // Every character the sheet shows: its texts, block texts, dimension texts.
  std::string sheet;
  for (const Entity& e : d.entities)
    for (const TextRun& r : LayoutEntityTexts(d, e).runs) sheet += r.text;
  std::istringstream lines(out);
  std::string kind;
  int styles = 0, texts = 0;
  while (lines >> kind) {
    if (kind == "text") {
      double width = 0, oblique = 0;
      lines >> width >> oblique;
      EXPECT_DOUBLE_EQ(width, kDraftingWidthFactor);
      EXPECT_DOUBLE_EQ(oblique, kDraftingSlant);
      ++texts;
      continue;
    }
    std::string name, font;
    double width = 0, oblique = 0;
    lines >> name >> font >> width >> oblique;
    SCOPED_TRACE(name);
    ++styles;
    EXPECT_EQ(font, kDraftingFontFile);
    EXPECT_DOUBLE_EQ(width, kDraftingWidthFactor);
    EXPECT_DOUBLE_EQ(oblique, kDraftingSlant);
    // The program's own copy, and the system's when it has one.
    std::vector<std::string> files = {(SourceDir() / "assets" / "fonts" / font).string()};
    std::string system;
    if (Shell("fc-list --format '%{file}\\n' | grep '/" + font + "$' | head -1", &system) == 0 && !system.empty())
      files.push_back(system.substr(0, system.find('\n')));
    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      ASSERT_TRUE(std::filesystem::exists(file));
      const Font f(file);
      EXPECT_EQ(f.missing(sheet), U"");
    }
  }
  EXPECT_GE(styles, 1);
  EXPECT_GT(texts, 10);
#endif
}

// LibreCAD sets each text in the stroke font named like its style: the
// drawing's texts must come out in one that has Cyrillic. A copy whose
// Cyrillic letters are a character no font has must look different.
TEST(RealReaders, LibreCadShowsTheCyrillicTexts) {
  if (!Have("librecad") || !Have("xvfb-run") || !Have("pdftoppm")) GTEST_SKIP() << "no librecad, xvfb-run or pdftoppm";
  TempDir dir;
  WriteDxf(RealDrawing(), dir.file("drill.dxf"));
  std::string bytes = ReadBytes(dir.file("drill.dxf")), unknown;
  for (char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0xC0 || b == 0xA8 || b == 0xB8)
      unknown += "\\U+F8FF";  // Cyrillic in code page 1251
    else
      unknown += c;
  }
  ASSERT_NE(unknown, bytes);
  std::ofstream(dir.file("unknown.dxf"), std::ios::binary) << unknown;
  std::string out;
  for (const char* name : {"drill", "unknown"}) {
    const std::string n = name;
    ASSERT_EQ(Shell("cd '" + dir.path().string() + "' && HOME='" + dir.path().string() +
                        "' timeout 120 xvfb-run -a librecad dxf2pdf -a -o " + n + ".pdf " + n + ".dxf 2>&1 && " +
                        "pdftoppm -r 40 -gray " + n + ".pdf " + n + " 2>&1",
                    &out),
              0)
        << out;
  }
  const std::string a = ReadBytes(dir.file("drill-1.pgm")), b = ReadBytes(dir.file("unknown-1.pgm"));
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 100000u);
  std::size_t differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
  EXPECT_GT(differ, 100u);  // with the letters drawn as diamonds, none would
}

// LibreCAD converts the file to PDF without error.
TEST(RealReaders, LibreCadDxf2Pdf) {
  if (!Have("librecad") || !Have("xvfb-run")) GTEST_SKIP() << "no librecad or xvfb-run";
  TempDir dir;
  WriteDxf(RealDrawing(), dir.file("drill.dxf"));
  const std::string pdf = dir.file("drill.pdf");
  std::string out;
  const int status = Shell("cd '" + dir.path().string() + "' && HOME='" + dir.path().string() +
                               "' timeout 120 xvfb-run -a librecad dxf2pdf -a -o drill.pdf drill.dxf 2>&1",
                           &out);
  ASSERT_EQ(status, 0) << out;
  ASSERT_TRUE(std::filesystem::exists(pdf)) << out;
  EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
  EXPECT_EQ(ReadBytes(pdf).substr(0, 5), "%PDF-");
}

}  // namespace
}  // namespace virdal::cad::test
