// The drill's solid from the drill model: a revolved blank (neck, shoulder
// chamfer, shank, end chamfer) fused with the blade. The blade is the main
// view's thickness profile (faces at р9/2, fillets R р8) extruded across the
// width р1, its sides relieved at р11 behind a land р13, its point cut by the
// lips at р10/2, each lip ground to a wedge р12 with its edge blunted by a
// land р13.
//
// The solid is built in a frame scaled so that the shank is Ø10 and scaled
// back at the end: the kernel's fixed tolerances then stand in the same
// proportion to every drill, from Ø0,1 to Ø50 and beyond.

#include "model/SolidShape.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GProp_GProps.hxx>
#include <ShapeAnalysis_ShapeTolerance.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace virdal::model {

namespace {

constexpr double kPi = std::numbers::pi;
double Rad(double degrees) { return degrees * kPi / 180; }

// The shank's diameter in the building frame.
constexpr double kFrameShank = 10;

class Failed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One boolean operation of `a` with the tool `b`, run and checked.
template <class Operation>
TopoDS_Shape Boolean(const TopoDS_Shape& a, const TopoDS_Shape& b, const char* what) {
  Operation op;
  TopTools_ListOfShape args, tools;
  args.Append(a);
  tools.Append(b);
  op.SetArguments(args);
  op.SetTools(tools);
  op.SetRunParallel(false);
  op.Build();
  if (!op.IsDone() || op.HasErrors() || op.Shape().IsNull()) throw Failed(what);
  return op.Shape();
}
TopoDS_Shape Cut(const TopoDS_Shape& a, const TopoDS_Shape& b, const char* what) {
  return Boolean<BRepAlgoAPI_Cut>(a, b, what);
}
TopoDS_Shape Common(const TopoDS_Shape& a, const TopoDS_Shape& b, const char* what) {
  return Boolean<BRepAlgoAPI_Common>(a, b, what);
}
TopoDS_Shape Fuse(const TopoDS_Shape& a, const TopoDS_Shape& b, const char* what) {
  return Boolean<BRepAlgoAPI_Fuse>(a, b, what);
}

// The half-space beyond the plane through p with the normal n, as a box of
// size big on every side.
TopoDS_Shape Beyond(const gp_Pnt& p, const gp_Vec& n, double big) {
  const gp_Ax2 ax(p, gp_Dir(n));
  const gp_Pnt corner = p.Translated(-big * gp_Vec(ax.XDirection()) - big * gp_Vec(ax.YDirection()));
  return BRepPrimAPI_MakeBox(gp_Ax2(corner, ax.Direction(), ax.XDirection()), 2 * big, 2 * big, big).Shape();
}

// The drill turned half a turn about its axis: the second lip and side.
TopoDS_Shape HalfTurn(const TopoDS_Shape& s) {
  gp_Trsf t;
  t.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), kPi);
  return BRepBuilderAPI_Transform(s, t, true).Shape();
}

TopoDS_Face PolygonFace(const std::vector<gp_Pnt>& points) {
  BRepBuilderAPI_MakePolygon poly;
  for (const gp_Pnt& p : points) poly.Add(p);
  poly.Close();
  if (!poly.IsDone()) throw Failed("контур");
  BRepBuilderAPI_MakeFace face(poly.Wire(), true);
  if (!face.IsDone()) throw Failed("грань");
  return face.Face();
}

// The sizes in the building frame.
struct Frame {
  double L3, L2, L4, R5, c6, rN, w, t7, R, alpha, beta, relief, wedge, land, k;
  double h(double z) const { return t7 + z * std::tan(alpha); }
};

// The blade's thickness profile in the plane x = −w (y the thickness, z the
// axis), with the fillets where the faces meet the neck's end face, extruded
// across the width.
TopoDS_Shape BladeBlock(const Frame& f) {
  auto P = [&](double z, double y) { return gp_Pnt(-f.w, y, z); };
  BRepBuilderAPI_MakeWire wire;
  auto line = [&](gp_Pnt a, gp_Pnt b) { wire.Add(BRepBuilderAPI_MakeEdge(a, b).Edge()); };
  const double h3 = f.h(f.L3);
  if (f.R > 0) {
    const double ca = std::cos(f.alpha), sa = std::sin(f.alpha);
    const double Cz = f.L3 - f.R, Cy = f.h(f.L3 - f.R) + f.R / ca;
    const double T1z = Cz + f.R * sa, T1y = Cy - f.R * ca;
    const double a1 = -(kPi / 2 - f.alpha), am = a1 / 2;
    auto arc = [&](double sign) {
      const gp_Pnt a = P(T1z, sign * T1y), m = P(Cz + f.R * std::cos(am), sign * (Cy + f.R * std::sin(am))),
                   b = P(f.L3, sign * Cy);
      return sign > 0 ? GC_MakeArcOfCircle(a, m, b).Value() : GC_MakeArcOfCircle(b, m, a).Value();
    };
    line(P(0, f.t7), P(T1z, T1y));
    wire.Add(BRepBuilderAPI_MakeEdge(arc(1)).Edge());
    line(P(f.L3, Cy), P(f.L3, -Cy));
    wire.Add(BRepBuilderAPI_MakeEdge(arc(-1)).Edge());
    line(P(T1z, -T1y), P(0, -f.t7));
  } else {
    line(P(0, f.t7), P(f.L3, h3));
    line(P(f.L3, h3), P(f.L3, -h3));
    line(P(f.L3, -h3), P(0, -f.t7));
  }
  line(P(0, -f.t7), P(0, f.t7));
  if (!wire.IsDone()) throw Failed("профиль пера");
  BRepBuilderAPI_MakeFace face(wire.Wire(), true);
  if (!face.IsDone()) throw Failed("профиль пера");
  TopoDS_Shape block = BRepPrimAPI_MakePrism(face.Face(), gp_Vec(2 * f.w, 0, 0)).Shape();
  // The fillets end on the neck's end face: where the blade's corners lie
  // inside the neck, what of them stands outside its circle is cut off.
  if (f.R > 0 && std::hypot(f.w, h3) < f.rN * (1 - 1e-6)) {
    const gp_Ax2 axis(gp_Pnt(0, 0, -1), gp_Dir(0, 0, 1));
    block = Common(block, BRepPrimAPI_MakeCylinder(axis, f.rN, f.L3 + 2).Shape(), "скругления");
  }
  return block;
}

// What grinds the lip below the axis in view B (x < 0, its rake face the
// face y > 0): the flank at the wedge р12 under the cutting edge and the land
// р13 across the edge, as a prism along the edge; near the tip it stops at a
// plane through the chisel edge, so that the chisel edge stays р7 long.
TopoDS_Shape LipGrinder(const Frame& f, double big) {
  const double sb = std::sin(f.beta), cb = std::cos(f.beta), ta = std::tan(f.alpha);
  const double Lp = f.w / std::tan(f.beta);
  // Section Б-Б through the lip's middle: s into the blade, t the thickness.
  const double xM = -f.w / 2, zM = Lp / 2, hm = f.h(zM);
  auto at = [&](double s, double t) { return gp_Pnt(xM + s * cb, t, zM + s * sb); };
  const double slope = sb * ta, tl = std::hypot(1.0, slope);
  const double dTs = 1 / tl, dTt = slope / tl;
  const double c12 = std::cos(f.wedge), s12 = std::sin(f.wedge);
  const double dFs = c12 * dTs + s12 * dTt, dFt = -s12 * dTs + c12 * dTt;
  const double landAt = f.land / 2 / std::sin(f.wedge / 2);
  const double As = landAt * dTs, At = hm + landAt * dTt;
  const double Bs = landAt * dFs, Bt = hm + landAt * dFt;
  const double top = hm + big, bottom = -hm - big;
  const double lambda = (bottom - hm) / dFt;  // dFt < 0: the flank goes down
  const double Gs = lambda * dFs;
  const double left = std::min(-big, Gs - big);
  const TopoDS_Face section =
      PolygonFace({at(As, At), at(As, top), at(left, top), at(left, bottom), at(Gs, bottom), at(Bs, Bt)});
  // Along the cutting edge: x = −z·tg β, y = h(z).
  gp_Vec e(-std::tan(f.beta), ta, 1);
  e.Normalize();
  gp_Trsf back;
  back.SetTranslation(-big * e);
  const TopoDS_Shape moved = BRepBuilderAPI_Transform(section, back, true).Shape();
  TopoDS_Shape prism = BRepPrimAPI_MakePrism(moved, 2 * big * e).Shape();
  // The stop near the tip: the plane holding the thickness direction and
  // the line from just ahead of the tip to where the flank meets the other
  // face in Б-Б.
  // F: where the flank meets the face y = −h along the section.
  const double denom = dFt + slope * dFs;  // t(F) = −hm − slope·s(F)
  const double sF = denom < 0 ? (-2 * hm) / denom * dFs : big;
  const gp_Pnt tip(0, 0, -0.02 * f.t7);
  // The stop stays on the lip's side of the axis: where the flank would
  // reach across it (a blade thick for its width), it stops short of F.
  const double sAxis = (f.w / 2) / cb;  // where the section crosses the axis
  gp_Pnt far = at(std::min(sF * 1.05 + 0.01 * f.t7, 0.8 * sAxis), 0);
  far.SetY(0);
  gp_Vec q(tip, far);
  gp_Vec n = gp_Vec(0, 1, 0).Crossed(q);
  const gp_Vec toMiddle(tip, gp_Pnt(xM, 0, zM));
  if (n.Dot(toMiddle) < 0) n.Reverse();
  return Common(prism, Beyond(tip, n, big), "заточка");
}

TopoDS_Shape BuildShape(const geometry::DrillGeometry& g, const Frame& f) {
  const double big = 4 * (f.L4 + f.R5 * 2 + 10);
  TopoDS_Shape blade = BladeBlock(f);

  // The sides: each relieved at р11 from the thickness direction behind the
  // land р13 at the full width on its rake face's side.
  {
    const gp_Pnt p(-f.w, f.t7 - f.land, 0);
    const gp_Vec along(0, std::tan(f.alpha), 1), down(std::sin(f.relief), -std::cos(f.relief), 0);
    gp_Vec n = along.Crossed(down);
    if (n.X() > 0) n.Reverse();
    const TopoDS_Shape side = Beyond(p, n, big);
    blade = Cut(blade, side, "задняя грань");
    blade = Cut(blade, HalfTurn(side), "задняя грань");
  }
  // The lips at р10/2 to the axis, meeting at the tip.
  {
    const gp_Vec n(-std::cos(f.beta), 0, -std::sin(f.beta));
    const TopoDS_Shape lip = Beyond(gp_Pnt(0, 0, 0), n, big);
    blade = Cut(blade, lip, "режущая кромка");
    blade = Cut(blade, HalfTurn(lip), "режущая кромка");
  }
  {
    const TopoDS_Shape grinder = LipGrinder(f, big);
    blade = Cut(blade, grinder, "заточка");
    blade = Cut(blade, HalfTurn(grinder), "заточка");
  }

  // The body of revolution, in the plane y = 0 (x the radius).
  std::vector<gp_Pnt> profile;
  for (const geometry::Vec2& p : g.revolvedProfile) profile.emplace_back(p.y * f.k, 0, p.x * f.k);
  // (the profile's first and last points lie on the axis, closing it there)
  const TopoDS_Face half = PolygonFace(profile);
  const TopoDS_Shape body = BRepPrimAPI_MakeRevol(half, gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 2 * kPi).Shape();

  TopoDS_Shape drill = Fuse(body, blade, "соединение пера с хвостовиком");
  ShapeUpgrade_UnifySameDomain unify(drill, true, true, false);
  unify.Build();
  drill = unify.Shape();

  TopExp_Explorer solids(drill, TopAbs_SOLID);
  if (!solids.More()) throw Failed("тело");
  TopoDS_Shape solid = solids.Current();
  solids.Next();
  if (solids.More()) {
    throw Failed("тело распалось на части");
  }

  gp_Trsf back;
  back.SetScale(gp_Pnt(0, 0, 0), 1 / f.k);
  solid = BRepBuilderAPI_Transform(solid, back, true).Shape();
  if (!BRepCheck_Analyzer(solid).IsValid()) throw Failed("тело не прошло проверку");
  return solid;
}

}  // namespace

bool ModelsAvailable() { return true; }

struct SolidMaker {
  static DrillSolid Make(std::unique_ptr<DrillSolid::Impl> impl) { return DrillSolid(std::move(impl)); }
};

SolidOutcome BuildDrillSolid(const geometry::DrillGeometry& g) {
  SolidOutcome o;
  if (!g.violations.empty()) {
    o.refusal = "Модель не построена: по этим размерам сверла не существует";
    for (const geometry::GeometryIssue& v : g.violations) o.refusal += "\n" + v.message;
    return o;
  }
  const double k = kFrameShank / g.shankDiameter;
  Frame f{g.bladeLength * k,
          g.shoulderAt * k,
          g.overallLength * k,
          g.shankDiameter / 2 * k,
          g.chamfer * k,
          g.neckRadius * k,
          g.width / 2 * k,
          g.tipThickness / 2 * k,
          g.filletRadius * k,
          Rad(g.taperHalfAngle),
          Rad(g.pointHalfAngle),
          Rad(g.sideRelief),
          Rad(g.wedgeAngle),
          g.land * k,
          k};
  try {
    auto impl = std::make_unique<DrillSolid::Impl>();
    impl->shape = BuildShape(g, f);
    impl->diameter = g.shankDiameter;
    o.solid = SolidMaker::Make(std::move(impl));
  } catch (const Failed& e) {
    o.refusal = std::string("Не удалось построить модель сверла (") + e.what() + ")";
  } catch (const Standard_Failure& e) {
    o.refusal = std::string("Не удалось построить модель сверла: ") + e.GetMessageString();
  }
  return o;
}

DrillSolid::DrillSolid(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DrillSolid::DrillSolid(DrillSolid&&) noexcept = default;
DrillSolid& DrillSolid::operator=(DrillSolid&&) noexcept = default;
DrillSolid::~DrillSolid() = default;

double DrillSolid::volume() const {
  GProp_GProps props;
  BRepGProp::VolumeProperties(impl_->shape, props);
  return props.Mass();
}

Box DrillSolid::boundingBox() const {
  Bnd_Box b;
  BRepBndLib::AddOptimal(impl_->shape, b, false, false);
  Box r;
  b.Get(r.xmin, r.ymin, r.zmin, r.xmax, r.ymax, r.zmax);
  return r;
}

double DrillSolid::tolerance() const {
  ShapeAnalysis_ShapeTolerance t;
  return t.Tolerance(impl_->shape, 1);
}

int DrillSolid::faceCount() const {
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(impl_->shape, TopAbs_FACE, faces);
  return faces.Extent();
}

double DrillSolid::defaultDeflection() const { return 1e-3 * impl_->diameter; }

}  // namespace virdal::model
