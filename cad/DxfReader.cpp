// DXF reader over dxflib's callbacks: the template, and drawings read back.

#include "Dxf.h"
#include "Utf8.h"

#include "Ascii.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#ifdef _WIN32
#define NOMINMAX
#include <windows.h>
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>

namespace virdal::cad {

namespace {

constexpr double kDeg = 180.0 / std::numbers::pi;

class Reader : public DL_CreationAdapter {
 public:
  Drawing d;
  bool sawSomething = false;

  void processCodeValuePair(unsigned int code, const std::string& value) override {
    sawSomething = true;
    if (code == 0) {
      if (object_ == "HATCH") {
        readyHatch_ = std::move(hatch_);
        hatchReady_ = true;
      }
      if (value == "HATCH") hatch_ = HatchParse{};
      object_ = value;
      if (object_ == "DIMSTYLE") inDimStyle_ = false;
      return;
    }
    if (object_ == "STYLE") {
      if (code == 5) styleHandle_ = value;
      if (code == 2 && !styleHandle_.empty()) styleNames_[AsciiUpper(styleHandle_)] = text(value);
      return;
    }
    if (object_ == "HATCH") {
      hatchGroup(code, value);
      return;
    }
    if (object_ != "DIMSTYLE") return;
    if (code == 2) {
      DimStyle s;
      s.name = text(value);
      s.textStyle.clear();
      d.dimStyles.push_back(s);
      inDimStyle_ = true;
      return;
    }
    if (!inDimStyle_ || d.dimStyles.empty()) return;
    DimStyle& s = d.dimStyles.back();
    const double v = std::atof(value.c_str());
    switch (code) {
      case 41: s.arrowSize = v; break;
      case 42: s.extOffset = v; break;
      case 44: s.extBeyond = v; break;
      case 77: s.textAbove = v != 0; break;
      case 140: s.textHeight = v; break;
      case 147: s.textGap = v; break;
      case 176: s.dimLineColour = static_cast<int>(v); break;
      case 177: s.extLineColour = static_cast<int>(v); break;
      case 178: s.textColour = static_cast<int>(v); break;
      case 271: s.decimals = static_cast<int>(v); break;
      case 278: s.decimalSeparator = static_cast<char>(static_cast<int>(v)); break;
      case 340: {
        auto it = styleNames_.find(AsciiUpper(value));
        if (it != styleNames_.end()) s.textStyle = it->second;
        break;
      }
      default: break;
    }
  }

  void setVariableString(const std::string& key, const std::string& value, int) override {
    if (key == "$ACADVER") utf8_ = value >= "AC1021";
    else if (key == "$DWGCODEPAGE") codePage_ = value;
    else if (key == "$CLAYER") d.currentLayer = text(value);
    else if (key == "$TEXTSTYLE") d.currentTextStyle = text(value);
    else if (key == "$DIMSTYLE") d.currentDimStyle = text(value);
  }
  void setVariableDouble(const std::string& key, double value, int) override {
    if (key == "$LTSCALE" && value > 0) d.lineTypeScale = value;
  }
  void setVariableVector(const std::string& key, double x, double y, double, int) override {
    if (key == "$LIMMIN") d.limitsMin = {x, y};
    if (key == "$LIMMAX") d.limitsMax = {x, y};
  }

  void addLayer(const DL_LayerData& data) override {
    Layer l;
    l.name = text(data.name);
    const DL_Attributes a = getAttributes();
    l.colour = std::abs(a.getColor());
    if (l.colour == 0 || l.colour > 255) l.colour = 7;
    l.lineType = text(a.getLinetype());
    const std::string lt = AsciiUpper(l.lineType);
    if (lt.empty() || lt == "BYLAYER" || lt == "CONTINUOUS") l.lineType = kLineTypeContinuous;
    l.lineWeight = a.getWidth() >= 0 ? a.getWidth() : 25;
    if (!d.findLayer(l.name)) d.layers.push_back(l);
  }

  // dxflib reports a line type's dashes before the line type itself.
  void addLinetype(const DL_LinetypeData& data) override {
    std::vector<double> dashes;
    dashes.swap(dashes_);
    const std::string u = AsciiUpper(data.name);
    if (u == "BYLAYER" || u == "BYBLOCK") return;
    if (u == "CONTINUOUS") dashes.clear();
    d.lineTypes.push_back({u == "CONTINUOUS" ? std::string(kLineTypeContinuous) : text(data.name),
                           text(data.description), std::move(dashes)});
  }
  void addLinetypeDash(double length) override { dashes_.push_back(length); }

  void addTextStyle(const DL_StyleData& data) override {
    if (data.name.empty()) return;  // shape files
    TextStyle s;
    s.name = text(data.name);
    s.font = text(data.primaryFontFile);
    s.height = data.fixedTextHeight;
    s.widthFactor = data.widthFactor > 0 ? data.widthFactor : 1;
    s.obliqueAngle = data.obliqueAngle;
    if (!d.findTextStyle(s.name)) d.textStyles.push_back(s);
  }

  void addBlock(const DL_BlockData& data) override {
    block_ = nullptr;
    skipBlock_ = !data.name.empty() && data.name[0] == '*';
    if (skipBlock_) return;
    Block b;
    b.name = text(data.name);
    b.base = {data.bpx, data.bpy};
    d.blocks.push_back(std::move(b));
    block_ = &d.blocks.back();
  }
  void endBlock() override {
    block_ = nullptr;
    skipBlock_ = false;
  }

  void addLine(const DL_LineData& l) override { put(Line{{l.x1, l.y1}, {l.x2, l.y2}}); }
  void addArc(const DL_ArcData& a) override { put(Arc{{a.cx, a.cy}, a.radius, a.angle1, a.angle2}); }
  void addCircle(const DL_CircleData& c) override { put(Circle{{c.cx, c.cy}, c.radius}); }
  void addSolid(const DL_SolidData& s) override {
    Solid solid;
    solid.corners = {{s.x[0], s.y[0]}, {s.x[1], s.y[1]}, {s.x[3], s.y[3]}, {s.x[2], s.y[2]}};
    if (solid.corners[2] == solid.corners[3]) solid.corners.pop_back();
    put(solid);
  }
  void addText(const DL_TextData& t) override {
    Text x;
    x.insert = {t.ipx, t.ipy};
    x.align = {t.apx, t.apy};
    x.height = t.height;
    x.widthFactor = t.xScaleFactor > 0 ? t.xScaleFactor : 1;
    x.hAlign = static_cast<HAlign>(std::clamp(t.hJustification, 0, 2));
    x.vAlign = static_cast<VAlign>(std::clamp(t.vJustification, 0, 3));
    x.text = text(t.text);
    x.style = text(t.style);
    x.rotation = NormalAngle(t.angle * kDeg);
    put(x);
  }
  void addMTextChunk(const std::string& chunk) override { mtextChunks_ += chunk; }
  void addMText(const DL_MTextData& m) override {
    MText x;
    x.insert = {m.ipx, m.ipy};
    x.height = m.height;
    x.attachment = static_cast<Attachment>(std::clamp(m.attachmentPoint, 1, 9));
    x.text = text(mtextChunks_ + m.text);
    mtextChunks_.clear();
    x.style = text(m.style);
    x.rotation = NormalAngle(m.angle * kDeg);
    put(x);
  }
  void addInsert(const DL_InsertData& i) override {
    put(Insert{text(i.name), {i.ipx, i.ipy}, i.sx, i.sy, NormalAngle(i.angle)});
  }

  void addSpline(const DL_SplineData& s) override {
    Spline x;
    x.degree = static_cast<int>(s.degree);
    x.startTangent = {s.tangentStartX, s.tangentStartY};
    x.endTangent = {s.tangentEndX, s.tangentEndY};
    put(x);
  }
  void addControlPoint(const DL_ControlPointData& p) override {
    if (Spline* s = currentSpline()) s->controlPoints.push_back({p.x, p.y});
  }
  void addKnot(const DL_KnotData& k) override {
    if (Spline* s = currentSpline()) s->knots.push_back(k.k);
  }
  void addFitPoint(const DL_FitPointData& p) override {
    if (Spline* s = currentSpline()) s->fitPoints.push_back({p.x, p.y});
  }

  void addPolyline(const DL_PolylineData& p) override { put(Polyline{{}, (p.flags & 1) != 0}); }
  void addVertex(const DL_VertexData& v) override {
    if (skipBlock_ || target().empty()) return;
    if (auto* p = std::get_if<Polyline>(&target().back().shape)) p->vertices.push_back({v.x, v.y});
  }

  // dxflib tells a hatch once it has read it; its loops and pattern are
  // taken from its groups (processCodeValuePair), which hold them whole.
  void addHatch(const DL_HatchData&) override {
    HatchParse& h = hatchReady_ ? readyHatch_ : hatch_;
    hatchReady_ = false;
    Hatch x = std::move(h.hatch);
    std::erase_if(x.loops, [](const std::vector<Point>& l) { return l.size() < 3; });
    if (x.lines.empty()) x.lines = HatchPatternLines(x.pattern, x.scale, x.angle);
    put(std::move(x));
  }

  void addDimLinear(const DL_DimensionData& data, const DL_DimLinearData& e) override {
    Dimension dim = base(data, DimKind::Linear);
    dim.p1 = {e.dpx1, e.dpy1};
    dim.p2 = {e.dpx2, e.dpy2};
    dim.angle = NormalAngle(e.angle);
    const Point u = Direction(dim.angle);
    dim.measurement = std::abs((dim.p2.x - dim.p1.x) * u.x + (dim.p2.y - dim.p1.y) * u.y);
    dim.location = Along(data, u);
    put(dim);
  }
  void addDimAlign(const DL_DimensionData& data, const DL_DimAlignedData& e) override {
    Dimension dim = base(data, DimKind::Aligned);
    dim.p1 = {e.epx1, e.epy1};
    dim.p2 = {e.epx2, e.epy2};
    dim.measurement = Distance(dim.p1, dim.p2);
    dim.angle = AngleOf(dim.p2 - dim.p1);
    dim.location = Along(data, Direction(dim.angle));
    put(dim);
  }
  void addDimRadial(const DL_DimensionData& data, const DL_DimRadialData& e) override {
    Dimension dim = base(data, DimKind::Radius);
    dim.p1 = {data.dpx, data.dpy};
    dim.p2 = {e.dpx, e.dpy};
    dim.location = {data.mpx, data.mpy};
    dim.measurement = Distance(dim.p1, dim.p2);
    put(dim);
  }
  void addDimAngular(const DL_DimensionData& data, const DL_DimAngular2LData& e) override {
    Dimension dim = base(data, DimKind::Angular);
    dim.p1 = {e.dpx1, e.dpy1};
    dim.p2 = {e.dpx2, e.dpy2};
    dim.p3 = {e.dpx3, e.dpy3};
    dim.p4 = {data.dpx, data.dpy};
    dim.location = {e.dpx4, e.dpy4};
    Point v;
    double s = 0, en = 0;
    if (AngularSector(dim, v, s, en)) dim.measurement = NormalAngle(en - s);
    put(dim);
  }

 private:
  // A HATCH's groups as they come: the header, the boundary paths (polyline
  // paths by their vertices, edge paths by their lines' and arcs' points),
  // then the pattern (from group 75 on).
  struct HatchParse {
    Hatch hatch;
    enum class Phase { Header, Paths, Pattern } phase = Phase::Header;
    bool polylinePath = false;
    int edgeType = 0;
    Point arcCentre;
    double arcRadius = 0, arcStart = 0;
    bool arcCcw = true;
  };

  void hatchGroup(unsigned code, const std::string& value) {
    HatchParse& h = hatch_;
    Hatch& x = h.hatch;
    const double v = std::atof(value.c_str());
    if (h.phase == HatchParse::Phase::Header) {
      if (code == 2) x.pattern = text(value);
      else if (code == 91) h.phase = HatchParse::Phase::Paths;
      return;
    }
    if (h.phase == HatchParse::Phase::Paths) {
      if (code == 75) {
        h.phase = HatchParse::Phase::Pattern;
        return;
      }
      if (code == 92) {
        x.loops.emplace_back();
        h.polylinePath = (static_cast<int>(v) & 2) != 0;
        h.edgeType = 0;
        return;
      }
      if (x.loops.empty()) return;
      std::vector<Point>& loop = x.loops.back();
      auto addPoint = [&](Point p) {
        if (loop.empty() || Distance(loop.back(), p) > 1e-9) loop.push_back(p);
      };
      if (h.polylinePath) {
        if (code == 10) loop.push_back({v, 0});
        else if (code == 20 && !loop.empty()) loop.back().y = v;
        return;
      }
      if (code == 72) h.edgeType = static_cast<int>(v);
      else if (h.edgeType == 1 && code == 10) pending_ = {v, 0};
      else if (h.edgeType == 1 && code == 20) addPoint({pending_.x, v});
      else if (h.edgeType == 1 && code == 11) pending_ = {v, 0};
      else if (h.edgeType == 1 && code == 21) addPoint({pending_.x, v});
      else if (h.edgeType == 2 && code == 10) h.arcCentre.x = v;
      else if (h.edgeType == 2 && code == 20) h.arcCentre.y = v;
      else if (h.edgeType == 2 && code == 40) h.arcRadius = v;
      else if (h.edgeType == 2 && code == 50) h.arcStart = v;
      else if (h.edgeType == 2 && code == 73) h.arcCcw = v != 0;
      else if (h.edgeType == 2 && code == 51) {
        // An arc edge as chords of at most 5°.
        double span = NormalAngle(v - h.arcStart);
        if (span == 0) span = 360;
        const int n = std::clamp(static_cast<int>(std::ceil(span / 5)), 1, 72);
        for (int i = 0; i <= n; ++i) {
          const double a = h.arcStart + span * i / n;
          const Point p = h.arcCentre + Direction(h.arcCcw ? a : -a) * h.arcRadius;
          addPoint(p);
        }
      }
      return;
    }
    switch (code) {
      case 52: x.angle = v; break;
      case 41: x.scale = v; break;
      case 53: x.lines.push_back(HatchLine{v, {}, {}, {}}); break;
      case 43: if (!x.lines.empty()) x.lines.back().base.x = v; break;
      case 44: if (!x.lines.empty()) x.lines.back().base.y = v; break;
      case 45: if (!x.lines.empty()) x.lines.back().offset.x = v; break;
      case 46: if (!x.lines.empty()) x.lines.back().offset.y = v; break;
      case 49: if (!x.lines.empty()) x.lines.back().dashes.push_back(v); break;
      default: break;
    }
  }

  // Strings of files before R2007 are in the code page of their header
  // (1251 when it names none); later files are UTF-8.
  std::string text(const std::string& raw) const {
    if (utf8_) return DecodeDxfText(raw, true);
    if (codePage_.empty() || AsciiUpper(codePage_) == "ANSI_1251") return DecodeDxfText(raw);
    // Other code pages: their bytes taken as Latin-1.
    std::string utf8;
    for (unsigned char c : raw) AppendUtf8(utf8, c);
    return DecodeDxfText(utf8, true);
  }

  Dimension base(const DL_DimensionData& data, DimKind kind) const {
    Dimension dim;
    dim.kind = kind;
    dim.text = text(data.text);
    dim.style = text(data.style);
    dim.location = {data.dpx, data.dpy};
    return dim;
  }

  // A location on the dimension line (through the definition point) at the
  // text's place along it, so that text placed beside the line stays there.
  static Point Along(const DL_DimensionData& data, Point u) {
    const Point def{data.dpx, data.dpy}, mid{data.mpx, data.mpy};
    const double t = (mid.x - def.x) * u.x + (mid.y - def.y) * u.y;
    return def + u * t;
  }

  Spline* currentSpline() {
    std::vector<Entity>& list = target();
    if (list.empty()) return nullptr;
    return std::get_if<Spline>(&list.back().shape);
  }

  std::vector<Entity>& target() { return block_ ? block_->entities : d.entities; }

  void put(Shape shape) {
    if (skipBlock_) return;
    const DL_Attributes a = getAttributes();
    Entity e;
    e.layer = text(a.getLayer());
    if (e.layer.empty()) e.layer = "0";
    e.colour = a.getColor();
    if (e.colour < 0 || e.colour > 256) e.colour = kColourByLayer;
    e.lineWeight = a.getWidth();
    if (e.lineWeight < -3) e.lineWeight = kWeightByLayer;
    const std::string lt = AsciiUpper(a.getLinetype());
    e.lineType = lt.empty() || lt == "BYLAYER" ? kLineTypeByLayer
                 : lt == "BYBLOCK"             ? kLineTypeByBlock
                 : lt == "CONTINUOUS"          ? kLineTypeContinuous
                                               : text(a.getLinetype());
    e.shape = std::move(shape);
    if (block_) {
      e.handle = d.nextHandle++;
      block_->entities.push_back(std::move(e));
    } else {
      d.add(std::move(e));
    }
  }

  std::string object_;
  bool inDimStyle_ = false;
  std::string styleHandle_;
  std::map<std::string, std::string> styleNames_;
  bool utf8_ = false;
  std::string codePage_;
  std::vector<double> dashes_;
  Block* block_ = nullptr;
  bool skipBlock_ = false;
  std::string mtextChunks_;
  HatchParse hatch_, readyHatch_;
  bool hatchReady_ = false;
  Point pending_;
};

// dxflib opens its file with fopen. On Windows that takes a path in the
// system's ANSI code page: the path in that code page or, when a letter of it
// has none there, the path's short form.
std::string FopenPath(const std::filesystem::path& p) {
#ifdef _WIN32
  const auto ansi = [](const std::wstring& w, bool& lossy) {
    BOOL used = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.c_str(), -1, nullptr, 0, nullptr, &used);
    std::string s(n > 0 ? n : 1, '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.c_str(), -1, s.data(), n, nullptr, &used);
    s.resize(s.size() - 1);
    lossy = used != FALSE;
    return s;
  };
  bool lossy = false;
  const std::string whole = ansi(p.wstring(), lossy);
  if (!lossy) return whole;
  std::wstring shortForm(GetShortPathNameW(p.c_str(), nullptr, 0), L'\0');
  shortForm.resize(GetShortPathNameW(p.c_str(), shortForm.data(), static_cast<DWORD>(shortForm.size())));
  return shortForm.empty() ? whole : ansi(shortForm, lossy);
#else
  return p.string();
#endif
}

}  // namespace

Drawing ReadDxf(const std::string& path) {
  const std::filesystem::path p = std::filesystem::u8path(path);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) throw DxfError("Файл чертежа «" + path + "» не найден.");
  Reader reader;
  DL_Dxf dxf;
  bool ok = false;
  try {
    ok = dxf.in(FopenPath(p), &reader);
  } catch (const std::exception& e) {
    throw DxfError("Файл «" + path + "» не читается как DXF: " + e.what());
  }
  if (!ok) throw DxfError("Файл «" + path + "» не открывается.");
  if (reader.d.layers.empty() && reader.d.entities.empty() && reader.d.blocks.empty())
    throw DxfError("Файл «" + path + "» не является чертежом DXF.");
  Drawing d = std::move(reader.d);
  if (!d.findLayer("0")) d.layers.insert(d.layers.begin(), Layer{"0"});
  d.templateEntities = 0;
  return d;
}

}  // namespace virdal::cad
