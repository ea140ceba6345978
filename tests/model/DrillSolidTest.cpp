// The drill's solid over the range of drills: valid, of the drill's box and
// volume, its STEP and STL files true to it.

#include "model/SolidShape.h"

#include "sizing/SizeCalculation.h"
#include "tests/support/SweepDrills.h"

#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <TCollection_AsciiString.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <regex>
#include <sstream>

namespace virdal::model {
namespace {

TEST(DrillSolid, EveryDrillOfTheRangeIsOneValidSolid) {
  for (const test::SweepDrill& d : test::SweepDrills()) {
    const Sizes s = CalculateSizes(d.diameter, d.depth);
    const geometry::DrillGeometry g = geometry::BuildDrillGeometry(s);
    if (!g.violations.empty()) continue;
    const auto t0 = std::chrono::steady_clock::now();
    SolidOutcome o = BuildDrillSolid(g);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_TRUE(o.solid) << d.name() << ": " << o.refusal;
    const DrillSolid& solid = *o.solid;
    EXPECT_TRUE(BRepCheck_Analyzer(solid.impl().shape).IsValid()) << d.name();
    EXPECT_LT(solid.tolerance(), 1e-4 * s.р5) << d.name();
    const Box b = solid.boundingBox();
    const double eps = 1e-6 * s.р4;
    EXPECT_NEAR(b.zmin, 0, eps) << d.name();
    EXPECT_NEAR(b.zmax, s.р4, eps) << d.name();
    for (double v : {b.xmin, b.ymin}) EXPECT_NEAR(v, -s.р5 / 2, eps) << d.name();
    for (double v : {b.xmax, b.ymax}) EXPECT_NEAR(v, s.р5 / 2, eps) << d.name();
    const double shank = std::numbers::pi * s.р5 * s.р5 / 4 * (s.р4 - s.р2 - 2 * s.р6);
    const double envelope = std::numbers::pi * s.р5 * s.р5 / 4 * s.р4;
    EXPECT_GT(solid.volume(), shank) << d.name();
    EXPECT_LT(solid.volume(), envelope) << d.name();
    std::printf("%s: %.0f ms, %d faces, volume %.6g\n", d.name().c_str(), ms, solid.faceCount(), solid.volume());
  }
}

TEST(DrillSolid, SizesThatMakeNoPartGiveNoSolidButTheReason) {
  Sizes s = CalculateSizes(2.5, 7.5);
  s.р8 = 5;  // a fillet larger than the step between blade and neck
  const geometry::DrillGeometry g = geometry::BuildDrillGeometry(s);
  ASSERT_FALSE(g.violations.empty());
  const SolidOutcome o = BuildDrillSolid(g);
  EXPECT_FALSE(o.solid);
  EXPECT_EQ(o.refusal.rfind("Модель не построена", 0), 0u) << o.refusal;
  EXPECT_NE(o.refusal.find(g.violations.front().message), std::string::npos) << o.refusal;
}

// A private folder for the files of one test, removed after it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "virdal-model-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name, const std::string& bytes) const {
    const std::string p = (path_ / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

 private:
  std::filesystem::path path_;
};

std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

// admesh's figure after "label :" in its report.
double AdmeshFigure(const std::string& report, const std::string& label) {
  const std::regex re(label + R"(\s*[:=]\s*([-0-9.e+]+))");
  std::smatch m;
  if (!std::regex_search(report, m, re)) return NAN;
  return std::stod(m[1]);
}

// Small, middling and large drills, short and long.
const std::pair<double, double> kFileDrills[] = {{0.2, 0.6}, {2.5, 7.5}, {10, 10}, {50, 150}};

TEST(DrillSolidFiles, StlIsWatertightAndHoldsTheSolidsVolume) {
  TempDir dir;
  for (const auto& [d, depth] : kFileDrills) {
    const Sizes s = CalculateSizes(d, depth);
    const SolidOutcome o = BuildDrillSolid(geometry::BuildDrillGeometry(s));
    ASSERT_TRUE(o.solid) << o.refusal;
    const std::string bytes = o.solid->stlBytes();
    const Mesh mesh = o.solid->triangulate();
    ASSERT_EQ(bytes.size(), 84 + 50 * mesh.triangles.size());
    // The mesh's triangles turn counterclockwise seen from outside: the
    // volume they enclose (divergence theorem) is the solid's, positive.
    double enclosed = 0;
    for (const auto& t : mesh.triangles) {
      const auto &a = mesh.points[t[0]], &b = mesh.points[t[1]], &c = mesh.points[t[2]];
      enclosed += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                   a[2] * (b[0] * c[1] - b[1] * c[0])) / 6;
    }
    EXPECT_NEAR(enclosed, o.solid->volume(), 0.005 * o.solid->volume()) << d;
    const std::string report = Output("admesh '" + dir.file("drill.stl", bytes) + "' 2>&1");
    SCOPED_TRACE(report);
    EXPECT_EQ(AdmeshFigure(report, "Number of parts"), 1);
    for (const char* fix : {"Total disconnected facets", "Degenerate facets", "Edges fixed", "Facets removed",
                            "Facets added", "Facets reversed", "Backwards edges", "Normals fixed"})
      EXPECT_EQ(AdmeshFigure(report, fix), 0) << fix;
    EXPECT_NEAR(AdmeshFigure(report, "Volume"), o.solid->volume(), 0.005 * o.solid->volume()) << d;
    EXPECT_NEAR(AdmeshFigure(report, "Max Z"), s.р4, 1e-5 * s.р4);
  }
}

TEST(DrillSolidFiles, StepReadsBackAsTheSameNamedSolid) {
  TempDir dir;
  for (const auto& [d, depth] : kFileDrills) {
    const Sizes s = CalculateSizes(d, depth);
    const SolidOutcome o = BuildDrillSolid(geometry::BuildDrillGeometry(s));
    ASSERT_TRUE(o.solid) << o.refusal;
    const std::string bytes = o.solid->stepBytes({"000.000-01", "Сверло", "Сталь 9ХС", 0.012});
    // An ISO 10303-21 file is ASCII: the Cyrillic texts are encoded in it.
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    EXPECT_NE(bytes.find("AUTOMOTIVE_DESIGN"), std::string::npos);  // AP214

    Handle(TDocStd_Document) doc;
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc);
    STEPCAFControl_Reader reader;
    reader.SetNameMode(true);
    ASSERT_EQ(reader.ReadFile(dir.file("drill.step", bytes).c_str()), IFSelect_RetDone);
    ASSERT_TRUE(reader.Transfer(doc));
    Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    TDF_LabelSequence free;
    shapes->GetFreeShapes(free);
    ASSERT_EQ(free.Length(), 1);
    Handle(TDataStd_Name) name;
    ASSERT_TRUE(free.Value(1).FindAttribute(TDataStd_Name::GetID(), name));
    EXPECT_EQ(TCollection_AsciiString(name->Get()).ToCString(), std::string("000.000-01 Сверло"));

    const TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(free.Value(1));
    GProp_GProps props;
    BRepGProp::VolumeProperties(shape, props);
    EXPECT_NEAR(props.Mass(), o.solid->volume(), 1e-6 * o.solid->volume()) << d;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    EXPECT_EQ(faces.Extent(), o.solid->faceCount()) << d;
    EXPECT_TRUE(BRepCheck_Analyzer(shape).IsValid()) << d;
    XCAFApp_Application::GetApplication()->Close(doc);
  }
}

}  // namespace
}  // namespace virdal::model
