// The solid's mesh and files: a watertight triangulation, binary STL, and
// STEP AP214 through the XCAF writer (the product's name, its material with
// the density, and the volume, area and centre as validation properties).

#include "model/SolidShape.h"

#include "common/Utf8.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepGProp.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <Poly_Triangulation.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Writer.hxx>
#include <StepData_Protocol.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_StepWriter.hxx>
#include <Standard_Failure.hxx>
#include <TCollection_ExtendedString.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TDF_Label.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_Area.hxx>
#include <XCAFDoc_Centroid.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_MaterialTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XCAFDoc_Volume.hxx>

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>

namespace virdal::model {

Mesh DrillSolid::triangulate(double deflection) const {
  if (!(deflection > 0)) deflection = defaultDeflection();
  // A copy is meshed: the solid itself stays as it was, whatever deflection
  // an earlier call asked for.
  const TopoDS_Shape shape = BRepBuilderAPI_Copy(impl_->shape, true, false).Shape();
  BRepMesh_IncrementalMesh mesher(shape, deflection, false, 0.1, false);
  if (!mesher.IsDone()) throw ModelError("Не удалось разбить модель на треугольники");
  Mesh mesh;
  // Faces meet at the points of their shared edges: one point each.
  std::map<std::array<double, 3>, std::uint32_t> index;
  for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
    const TopoDS_Face& face = TopoDS::Face(it.Current());
    TopLoc_Location loc;
    const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, loc);
    if (tri.IsNull()) throw ModelError("Не удалось разбить модель на треугольники");
    const gp_Trsf where = loc.Transformation();
    std::vector<std::uint32_t> ids(tri->NbNodes() + 1);
    for (int i = 1; i <= tri->NbNodes(); ++i) {
      const gp_Pnt p = tri->Node(i).Transformed(where);
      const std::array<double, 3> key{p.X(), p.Y(), p.Z()};
      auto [at, added] = index.emplace(key, static_cast<std::uint32_t>(mesh.points.size()));
      if (added) mesh.points.push_back(key);
      ids[i] = at->second;
    }
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    for (int i = 1; i <= tri->NbTriangles(); ++i) {
      int a, b, c;
      tri->Triangle(i).Get(a, b, c);
      if (reversed) std::swap(b, c);
      if (ids[a] == ids[b] || ids[b] == ids[c] || ids[a] == ids[c]) continue;
      mesh.triangles.push_back({ids[a], ids[b], ids[c]});
    }
  }
  return mesh;
}

namespace {

void PutFloat(std::string& out, double v) {
  const float f = static_cast<float>(v);
  char b[4];
  std::memcpy(b, &f, 4);  // STL is little-endian, as are the program's platforms
  out.append(b, 4);
}
void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

std::string DrillSolid::stlBytes(double deflection) const {
  const Mesh mesh = triangulate(deflection);
  std::string out;
  out.reserve(84 + 50 * mesh.triangles.size());
  std::string header = "Virdal drill solid, mm";
  header.resize(80, ' ');
  out += header;
  PutU32(out, static_cast<std::uint32_t>(mesh.triangles.size()));
  for (const auto& t : mesh.triangles) {
    const auto &a = mesh.points[t[0]], &b = mesh.points[t[1]], &c = mesh.points[t[2]];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& x : n) x = len > 0 ? x / len : 0;
    for (double x : n) PutFloat(out, x);
    for (const auto* p : {&a, &b, &c})
      for (double x : *p) PutFloat(out, x);
    out.append(2, '\0');
  }
  return out;
}

namespace {

// The writer puts texts into the file as UTF-8; the file's format wants
// them in ASCII, other characters as \X2\hhhh…\X0\ (four hex digits a
// character, \X4\ with eight beyond the 16-bit range).
std::string EncodeStepText(const std::string& bytes) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      out.push_back(bytes[i++]);
      continue;
    }
    std::vector<char32_t> run;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 0x80)
      run.push_back(NextCodePointOrReplacement(bytes, i));
    for (std::size_t a = 0; a < run.size();) {
      const bool wide = run[a] > 0xFFFF;
      out += wide ? "\\X4\\" : "\\X2\\";
      for (; a < run.size() && (run[a] > 0xFFFF) == wide; ++a)
        for (int d = (wide ? 7 : 3); d >= 0; --d) out.push_back(hex[(run[a] >> (4 * d)) & 0xF]);
      out += "\\X0\\";
    }
  }
  return out;
}

// The STEP writer's settings are process-wide: set once, before the first
// file. Its reports on standard output are silenced (the program's own
// messages are its output).
void SetUpStepWriter() {
  static std::once_flag once;
  std::call_once(once, [] {
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
    STEPControl_Writer init;  // loads the writer's parameters
    Interface_Static::SetCVal("write.step.schema", "AP214IS");
    Interface_Static::SetCVal("write.step.unit", "MM");
    Interface_Static::SetCVal("write.step.product.name", "");
  });
}

std::mutex& StepMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

std::string DrillSolid::stepBytes(const StepProduct& product) const {
  SetUpStepWriter();
  // The writer's translation state is shared by the whole process.
  std::lock_guard<std::mutex> lock(StepMutex());
  try {
    Handle(XCAFApp_Application) app = XCAFApp_Application::GetApplication();
    Handle(TDocStd_Document) doc;
    app->NewDocument("MDTV-XCAF", doc);
    Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    const TDF_Label label = shapes->AddShape(impl_->shape, false);
    TDataStd_Name::Set(label, TCollection_ExtendedString(StepProductName(product).c_str(), true));

    GProp_GProps volume, area;
    BRepGProp::VolumeProperties(impl_->shape, volume);
    BRepGProp::SurfaceProperties(impl_->shape, area);
    XCAFDoc_Volume::Set(label, volume.Mass());
    XCAFDoc_Area::Set(label, area.Mass());
    XCAFDoc_Centroid::Set(label, volume.CentreOfMass());
    if (!product.material.empty()) {
      const Density d = DensityOf(product.material);
      // The mass goes with the material: the file's properties have no
      // place of its own for it.
      const std::string description = product.massKg ? "масса " + MassText(*product.massKg) + " кг" : "";
      Handle(XCAFDoc_MaterialTool) materials = XCAFDoc_DocumentTool::MaterialTool(doc->Main());
      // The material by its name, with its density in g/cm³.
      materials->SetMaterial(label, new TCollection_HAsciiString(product.material.c_str()),
                             new TCollection_HAsciiString(description.c_str()), d.gPerCm3,
                             new TCollection_HAsciiString("density"),
                             new TCollection_HAsciiString("POSITIVE_RATIO_MEASURE"));
    }

    STEPCAFControl_Writer writer;
    writer.SetNameMode(true);
    writer.SetPropsMode(true);
    writer.SetMaterialMode(true);
    writer.SetColorMode(false);
    writer.SetLayerMode(false);
    if (!writer.Transfer(doc, STEPControl_AsIs)) throw ModelError("Не удалось перевести модель в STEP");
    Handle(StepData_StepModel) model = writer.ChangeWriter().Model();
    Handle(StepData_Protocol) protocol = Handle(StepData_Protocol)::DownCast(model->Protocol());
    StepData_StepWriter text(model);
    text.SendModel(protocol);
    std::ostringstream out;
    if (!text.Print(out)) throw ModelError("Не удалось записать модель в STEP");
    app->Close(doc);
    return EncodeStepText(out.str());
  } catch (const Standard_Failure& e) {
    throw ModelError(std::string("Не удалось записать модель в STEP: ") + e.GetMessageString());
  }
}

}  // namespace virdal::model
