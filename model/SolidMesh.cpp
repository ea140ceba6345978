// The solid's mesh and its STL file: a watertight triangulation.

#include "model/SolidShape.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>

#include <cstdint>
#include <cstring>
#include <map>

namespace virdal::model {

// Works face by face: each face's own node list is mapped into one shared point list, and
// triangles are stored as indices into it. stlBytes then expands those indices back into
// coordinates. Throws ModelError when meshing fails or a face comes back without triangles.
Mesh DrillSolid::triangulate(double deflection) const {
  // Written as a negation so that NaN also takes the default.
  if (!(deflection > 0)) deflection = defaultDeflection();
  // A copy is meshed: the solid itself stays as it was, whatever deflection
  // an earlier call asked for.
  const TopoDS_Shape shape = BRepBuilderAPI_Copy(impl_->shape, true, false).Shape();
  // The deflection is absolute (mm, not relative to edge size); 0.1 is the angular limit in
  // radians.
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
    // The kernel numbers nodes from 1, so slot 0 stays unused.
    std::vector<std::uint32_t> ids(tri->NbNodes() + 1);
    for (int i = 1; i <= tri->NbNodes(); ++i) {
      const gp_Pnt p = tri->Node(i).Transformed(where);
      const std::array<double, 3> key{p.X(), p.Y(), p.Z()};
      // Keys match only on exactly equal coordinates, with no tolerance. A new point's index is
      // the list's size before it is appended.
      auto [at, added] = index.emplace(key, static_cast<std::uint32_t>(mesh.points.size()));
      if (added) mesh.points.push_back(key);
      ids[i] = at->second;
    }
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    for (int i = 1; i <= tri->NbTriangles(); ++i) {
      int a, b, c;
      tri->Triangle(i).Get(a, b, c);
      // A reversed face has its triangles wound for the opposite side; swapping two corners turns
      // the normal outward again.
      if (reversed) std::swap(b, c);
      // Merging can collapse a triangle: ids 5, 5, 9 enclose no area.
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
// Low byte first, whatever the host's order: 300 becomes 2C 01 00 00.
void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

std::string DrillSolid::stlBytes(double deflection) const {
  const Mesh mesh = triangulate(deflection);
  std::string out;
  // 80 bytes of header and 4 of count, then 50 a triangle: twelve 4-byte floats and 2 closing
  // bytes. 1000 triangles take 50084 bytes.
  out.reserve(84 + 50 * mesh.triangles.size());
  std::string header = "Virdal drill solid, mm";
  header.resize(80, ' ');
  out += header;
  PutU32(out, static_cast<std::uint32_t>(mesh.triangles.size()));
  for (const auto& t : mesh.triangles) {
    const auto &a = mesh.points[t[0]], &b = mesh.points[t[1]], &c = mesh.points[t[2]];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // The cross product of two edges points outward because triangulate keeps the corners
    // counterclockwise.
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle without area gets a zero normal instead of a division by zero.
    for (double& x : n) x = len > 0 ? x / len : 0;
    for (double x : n) PutFloat(out, x);
    for (const auto* p : {&a, &b, &c})
      for (double x : *p) PutFloat(out, x);
    // The attribute byte count, zero here; readers rely on the fixed 50-byte record.
    out.append(2, '\0');
  }
  return out;
}

}  // namespace virdal::model
