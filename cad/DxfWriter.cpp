// DXF R2000 writer over dxflib. dxflib writes the sections, tables, entities
// and handles; the parts it has no call for (the dimension style table with
// named styles, DIMENSION entities with their geometry block) or writes short
// of what readers need (text styles without their font file, texts without
// their oblique angle) are written with its group writer in the same file.

#include "common/Cp1251.h"
#include "cad/Dxf.h"
#include "cad/Extents.h"
#include "cad/TextMetrics.h"
#include "common/Utf8.h"
#include "common/WriteFile.h"

#include <dl_dxf.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

namespace virdal::cad {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;

std::string Upper(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 128) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string LineTypeName(const std::string& name) {
  const std::string u = Upper(name);
  if (u == "BYLAYER" || u == "BYBLOCK" || u == "CONTINUOUS") return u;
  return name;
}

double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

// dxflib's ASCII writer flushes the file after every line; this one keeps the
// groups in memory (dxflib's calls all end in these four) and the file is
// written in one piece. Reals are written in their shortest exact form.
class BufferedWriter : public DL_WriterA {
 public:
  explicit BufferedWriter(DL_Codes::version version) : DL_WriterA("", version) { out_.reserve(1 << 17); }

  void dxfReal(int gc, double value) const override {
    char buf[400];
    if (!std::isfinite(value)) value = 0;
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
    code(gc);
    out_ += text;
    if (text.find('.') == std::string_view::npos) out_ += ".0";
    out_ += '\n';
  }
  void dxfInt(int gc, int value) const override {
    code(gc);
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    const size_t n = static_cast<size_t>(r.ptr - buf);
    if (n < 6) out_.append(6 - n, ' ');
    out_.append(buf, n);
    out_ += '\n';
  }
  void dxfHex(int gc, int value) const override {
    code(gc);
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned>(value), 16);
    for (char* c = buf; c < r.ptr; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    out_.append(buf, static_cast<size_t>(r.ptr - buf));
    out_ += '\n';
  }
  void dxfString(int gc, const char* value) const override {
    code(gc);
    out_ += value ? value : "";
    out_ += '\n';
  }
  void dxfString(int gc, const std::string& value) const override {
    code(gc);
    out_ += value;
    out_ += '\n';
  }
  const std::string& text() const { return out_; }

 private:
  void code(int gc) const {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, gc);
    const size_t n = static_cast<size_t>(r.ptr - buf);
    if (n < 3) out_.append(3 - n, ' ');
    out_.append(buf, n);
    out_ += '\n';
  }
  mutable std::string out_;
};

// The two lines of an angular dimension, each ordered so that its second point
// lies on the ray from the vertex that bounds the dimensioned angle, first
// line on the start ray, second on the end ray (counter-clockwise). Readers
// that rebuild the dimension from these points then measure the same angle
// the geometry block shows.
struct AngularPoints {
  Point first1, first2, second1, second2;
};
AngularPoints OrientedAngular(const Dimension& dim) {
  Point v;
  double s = 0, e = 0;
  if (!AngularSector(dim, v, s, e)) return {dim.p1, dim.p2, dim.p3, dim.p4};
  const double r = std::max(Distance(v, dim.location), 1e-6);
  auto orient = [&](Point a, Point b, double ray, Point& near, Point& far) {
    const Point u = Direction(ray);
    const double ta = (a.x - v.x) * u.x + (a.y - v.y) * u.y;
    const double tb = (b.x - v.x) * u.x + (b.y - v.y) * u.y;
    if (std::max(ta, tb) <= 1e-9) {
      near = v + u * (r / 2);
      far = v + u * r;
    } else if (ta > tb) {
      near = b;
      far = a;
    } else {
      near = a;
      far = b;
    }
  };
  AngularPoints out;
  orient(dim.p1, dim.p2, s, out.first1, out.first2);
  orient(dim.p3, dim.p4, e, out.second1, out.second2);
  // The rays may have come from the other line: put each line on its ray.
  const Point us = Direction(s);
  const double cross1 = (dim.p2.x - dim.p1.x) * us.y - (dim.p2.y - dim.p1.y) * us.x;
  if (std::abs(cross1) > 1e-9 * std::max(1.0, Distance(dim.p1, dim.p2))) {
    orient(dim.p3, dim.p4, s, out.first1, out.first2);
    orient(dim.p1, dim.p2, e, out.second1, out.second2);
  }
  return out;
}

class Writer {
 public:
  Writer(const Drawing& d, DL_Dxf& dxf, DL_WriterA& dw) : d_(d), dxf_(dxf), dw_(dw) {}

  void write() {
    // Dimension blocks are made first: their names go into the block records.
    for (const Entity& e : d_.entities)
      if (const auto* dim = std::get_if<Dimension>(&e.shape)) {
        dimBlocks_.push_back({"*D" + std::to_string(dimBlocks_.size() + 1), DimensionGeometry(d_, *dim)});
      }
    header();
    tables();
    blocks();
    entities();
    dxf_.writeObjects(dw_);
    dxf_.writeObjectsEnd(dw_);
    dw_.dxfEOF();
  }

 private:
  struct DimBlock {
    std::string name;
    std::vector<Entity> geometry;
  };

  void header() {
    dxf_.writeHeader(dw_);
    dw_.dxfString(9, "$DWGCODEPAGE");
    dw_.dxfString(3, "ANSI_1251");
    dw_.dxfString(9, "$INSUNITS");
    dw_.dxfInt(70, 4);
    dw_.dxfString(9, "$MEASUREMENT");
    dw_.dxfInt(70, 1);
    dw_.dxfString(9, "$LTSCALE");
    dw_.dxfReal(40, d_.lineTypeScale);
    dw_.dxfString(9, "$LWDISPLAY");
    dw_.dxfInt(290, 1);
    dw_.dxfString(9, "$CLAYER");
    dw_.dxfString(8, EncodeDxfText(d_.currentLayer));
    dw_.dxfString(9, "$TEXTSTYLE");
    dw_.dxfString(7, EncodeDxfText(d_.currentTextStyle));
    dw_.dxfString(9, "$DIMSTYLE");
    dw_.dxfString(2, EncodeDxfText(d_.currentDimStyle));
    // The current dimension style's text style, which some readers take for
    // every dimension's text.
    dw_.dxfString(9, "$DIMTXSTY");
    const DimStyle* dimStyle = d_.findDimStyle(d_.currentDimStyle);
    dw_.dxfString(7, EncodeDxfText(styleName(dimStyle ? dimStyle->textStyle : std::string())));
    dw_.dxfString(9, "$LIMMIN");
    dw_.coord(10, d_.limitsMin.x, d_.limitsMin.y);
    dw_.dxfString(9, "$LIMMAX");
    dw_.coord(10, d_.limitsMax.x, d_.limitsMax.y);
    Box box = DrawingExtents(d_);
    box.add(d_.limitsMin);
    box.add(d_.limitsMax);
    dw_.dxfString(9, "$EXTMIN");
    dw_.coord(10, box.min.x, box.min.y);
    dw_.dxfString(9, "$EXTMAX");
    dw_.coord(10, box.max.x, box.max.y);
    dw_.sectionEnd();
  }

  void tables() {
    dw_.sectionTables();
    dxf_.writeVPort(dw_);

    std::vector<const LineType*> lineTypes;
    for (const LineType& lt : d_.lineTypes) {
      const std::string u = Upper(lt.name);
      if (u != "BYLAYER" && u != "BYBLOCK" && u != "CONTINUOUS") lineTypes.push_back(&lt);
    }
    dw_.tableLinetypes(static_cast<int>(lineTypes.size()) + 3);
    dxf_.writeLinetype(dw_, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
    dxf_.writeLinetype(dw_, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
    dxf_.writeLinetype(dw_, DL_LinetypeData("CONTINUOUS", "Solid line", 0, 0, 0.0));
    for (const LineType* lt : lineTypes) {
      std::vector<double> pattern = lt->pattern;
      double length = 0;
      for (double v : pattern) length += std::abs(v);
      dxf_.writeLinetype(dw_, DL_LinetypeData(EncodeDxfText(lt->name), EncodeDxfText(lt->description), 0,
                                              static_cast<int>(pattern.size()), length,
                                              pattern.empty() ? nullptr : pattern.data()));
    }
    dw_.tableEnd();

    const bool hasZero = d_.findLayer("0") != nullptr;
    dw_.tableLayers(static_cast<int>(d_.layers.size()) + (hasZero ? 0 : 1));
    if (!hasZero) dxf_.writeLayer(dw_, DL_LayerData("0", 0), DL_Attributes("", 7, 25, "CONTINUOUS", 1.0));
    for (const Layer& l : d_.layers)
      dxf_.writeLayer(dw_, DL_LayerData(EncodeDxfText(l.name), 0),
                      DL_Attributes("", l.colour, l.lineWeight, LineTypeName(l.lineType), 1.0));
    dw_.tableEnd();

    const bool hasStandard = d_.findTextStyle("Standard") != nullptr;
    dw_.tableStyle(static_cast<int>(d_.textStyles.size()) + (hasStandard ? 0 : 1));
    if (!hasStandard) textStyle({"Standard", "txt", 0, 1, 0});
    for (const TextStyle& s : d_.textStyles) textStyle(s);
    dw_.tableEnd();

    dxf_.writeView(dw_);
    dxf_.writeUcs(dw_);
    dw_.tableAppid(1);
    dxf_.writeAppid(dw_, "ACAD");
    dw_.tableEnd();
    dimStyles();

    dxf_.writeBlockRecord(dw_);
    for (const Block& b : d_.blocks) dxf_.writeBlockRecord(dw_, EncodeDxfText(b.name));
    for (const DimBlock& b : dimBlocks_) dxf_.writeBlockRecord(dw_, b.name);
    dw_.tableEnd();
    dw_.sectionEnd();
  }

  // A STYLE record in the form the CAD program writes: the font file in
  // group 3 (where readers look for it; dxflib leaves it empty), and for a
  // TrueType font its family in the extended data.
  void textStyle(const TextStyle& s) {
    styleHandles_.push_back({s.name, dw_.getNextHandle()});
    dw_.dxfString(0, "STYLE");
    dw_.handle();
    dw_.dxfString(100, "AcDbSymbolTableRecord");
    dw_.dxfString(100, "AcDbTextStyleTableRecord");
    dw_.dxfString(2, EncodeDxfText(s.name));
    dw_.dxfInt(70, 0);
    dw_.dxfReal(40, Finite(s.height));
    dw_.dxfReal(41, s.widthFactor > 0 ? Finite(s.widthFactor) : 1.0);
    dw_.dxfReal(50, Finite(s.obliqueAngle));
    dw_.dxfInt(71, 0);
    dw_.dxfReal(42, s.height > 0 ? Finite(s.height) : 2.5);
    dw_.dxfString(3, EncodeDxfText(s.font));
    dw_.dxfString(4, "");
    if (const std::string family = FontFamily(s.font); !family.empty()) {
      dw_.dxfString(1001, "ACAD");
      dw_.dxfString(1000, EncodeDxfText(family));
      dw_.dxfInt(1071, 0);
    }
  }

  // The family of a TrueType font file the program knows: the drafting font.
  static std::string FontFamily(const std::string& file) {
    std::string lower = file;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == kDraftingFontFile ? kDraftingFontFamily : std::string();
  }

  unsigned long styleHandle(const std::string& name) const {
    const TextStyle* s = d_.findTextStyle(name.empty() ? d_.currentTextStyle : name);
    const std::string wanted = s ? s->name : std::string("Standard");
    for (const auto& [n, h] : styleHandles_)
      if (n == wanted) return h;
    return styleHandles_.empty() ? 0 : styleHandles_.front().second;
  }

  void dimStyles() {
    std::vector<DimStyle> styles = d_.dimStyles;
    if (!d_.findDimStyle("Standard")) { DimStyle standard; standard.name = "Standard"; styles.insert(styles.begin(), standard); }
    dw_.dxfString(0, "TABLE");
    dw_.dxfString(2, "DIMSTYLE");
    dw_.handle();
    dw_.dxfString(100, "AcDbSymbolTable");
    dw_.dxfInt(70, static_cast<int>(styles.size()));
    dw_.dxfString(100, "AcDbDimStyleTable");
    dw_.dxfInt(71, 0);
    for (const DimStyle& s : styles) {
      dw_.dxfString(0, "DIMSTYLE");
      dw_.handle(105);
      dw_.dxfString(100, "AcDbSymbolTableRecord");
      dw_.dxfString(100, "AcDbDimStyleTableRecord");
      dw_.dxfString(2, EncodeDxfText(s.name));
      dw_.dxfInt(70, 0);
      dw_.dxfReal(40, 1.0);             // DIMSCALE
      dw_.dxfReal(41, s.arrowSize);     // DIMASZ
      dw_.dxfReal(42, s.extOffset);     // DIMEXO
      dw_.dxfReal(43, 3.75);            // DIMDLI
      dw_.dxfReal(44, s.extBeyond);     // DIMEXE
      dw_.dxfInt(73, 0);                // DIMTIH: text aligned with the line
      dw_.dxfInt(74, 0);                // DIMTOH
      dw_.dxfInt(77, s.textAbove ? 1 : 0);  // DIMTAD
      dw_.dxfInt(78, 8);                // DIMZIN: no trailing zeros
      dw_.dxfReal(140, s.textHeight);   // DIMTXT
      dw_.dxfReal(141, 0.0);            // DIMCEN
      dw_.dxfReal(147, s.textGap);      // DIMGAP
      dw_.dxfInt(176, s.dimLineColour);
      dw_.dxfInt(177, s.extLineColour);
      dw_.dxfInt(178, s.textColour);
      dw_.dxfInt(271, s.decimals);      // DIMDEC
      dw_.dxfInt(278, static_cast<unsigned char>(s.decimalSeparator));  // DIMDSEP
      dw_.dxfHex(340, static_cast<int>(styleHandle(s.textStyle)));
    }
    dw_.tableEnd();
  }

  void blocks() {
    dw_.sectionBlocks();
    for (const char* name : {"*Model_Space", "*Paper_Space", "*Paper_Space0"}) {
      dxf_.writeBlock(dw_, DL_BlockData(name, 0, 0.0, 0.0, 0.0));
      dxf_.writeEndBlock(dw_, name);
    }
    for (const Block& b : d_.blocks) {
      const std::string name = EncodeDxfText(b.name);
      dxf_.writeBlock(dw_, DL_BlockData(name, 0, b.base.x, b.base.y, 0.0));
      for (const Entity& e : b.entities) entity(e);
      dxf_.writeEndBlock(dw_, name);
    }
    for (const DimBlock& b : dimBlocks_) {
      // dxflib writes every block with flags 0; a dimension's block is
      // anonymous (flag 1), so its header is written here in dxflib's form.
      dw_.dxfString(0, "BLOCK");
      dw_.handle();
      dw_.dxfString(100, "AcDbEntity");
      dw_.dxfString(8, "0");
      dw_.dxfString(100, "AcDbBlockBegin");
      dw_.dxfString(2, b.name);
      dw_.dxfInt(70, 1);
      dw_.coord(10, 0.0, 0.0);
      dw_.dxfString(3, b.name);
      dw_.dxfString(1, "");
      for (const Entity& e : b.geometry) entity(e);
      dxf_.writeEndBlock(dw_, b.name);
    }
    dw_.sectionEnd();
  }

  void entities() {
    dw_.sectionEntities();
    size_t dimIndex = 0;
    for (const Entity& e : d_.entities) {
      if (const auto* dim = std::get_if<Dimension>(&e.shape))
        dimension(e, *dim, dimBlocks_[dimIndex++]);
      else
        entity(e);
    }
    dw_.sectionEnd();
  }

  DL_Attributes attributes(const Entity& e) const {
    return DL_Attributes(EncodeDxfText(e.layer), e.colour, e.lineWeight, LineTypeName(e.lineType), 1.0);
  }

  void entity(const Entity& e) {
    const DL_Attributes a = attributes(e);
    std::visit(
        [&](const auto& s) {
          using T = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<T, Line>) {
            dxf_.writeLine(dw_, DL_LineData(s.a.x, s.a.y, 0, s.b.x, s.b.y, 0), a);
          } else if constexpr (std::is_same_v<T, Arc>) {
            dxf_.writeArc(dw_, DL_ArcData(s.centre.x, s.centre.y, 0, s.radius, s.startAngle, s.endAngle), a);
          } else if constexpr (std::is_same_v<T, Circle>) {
            dxf_.writeCircle(dw_, DL_CircleData(s.centre.x, s.centre.y, 0, s.radius), a);
          } else if constexpr (std::is_same_v<T, Solid>) {
            if (s.corners.size() < 3) return;
            const Point p1 = s.corners[0], p2 = s.corners[1];
            const Point p3 = s.corners.size() > 3 ? s.corners[3] : s.corners[2];
            const Point p4 = s.corners[2];
            dxf_.writeSolid(dw_, DL_SolidData(p1.x, p1.y, 0, p2.x, p2.y, 0, p3.x, p3.y, 0, p4.x, p4.y, 0), a);
          } else if constexpr (std::is_same_v<T, Spline>) {
            spline(s, a);
          } else if constexpr (std::is_same_v<T, Polyline>) {
            polyline(s, a);
          } else if constexpr (std::is_same_v<T, Hatch>) {
            hatch(s, a);
          } else if constexpr (std::is_same_v<T, Text>) {
            text(s, a);
          } else if constexpr (std::is_same_v<T, MText>) {
            dxf_.writeMText(dw_,
                            DL_MTextData(s.insert.x, s.insert.y, 0, 0, 0, 0, s.height, 0,
                                         static_cast<int>(s.attachment), 1, 1, 1.0, EncodeDxfText(s.text),
                                         EncodeDxfText(styleName(s.style)), s.rotation * kRad),
                            a);
          } else if constexpr (std::is_same_v<T, Insert>) {
            dxf_.writeInsert(dw_,
                             DL_InsertData(EncodeDxfText(s.block), s.insert.x, s.insert.y, 0, s.xScale, s.yScale,
                                           1, s.rotation, 1, 1, 0, 0),
                             a);
          } else if constexpr (std::is_same_v<T, Dimension>) {
            // A dimension inside a block: its geometry, drawn in place.
            for (Entity g : DimensionGeometry(d_, s)) {
              g.layer = e.layer;
              entity(g);
            }
          }
        },
        e.shape);
  }

  // TEXT as dxflib writes it, with the oblique angle (group 51) that the
  // text command gives a text from its style: readers take a text's slant
  // from the text, not from its style.
  void text(const Text& s, const DL_Attributes& a) {
    const bool aligned = s.hAlign != HAlign::Left || s.vAlign != VAlign::Baseline;
    const Point ap = aligned ? s.align : s.insert;
    const std::string style = styleName(s.style);
    const TextStyle* st = d_.findTextStyle(style);
    dw_.entity("TEXT");
    dw_.dxfString(100, "AcDbEntity");
    dw_.entityAttributes(a);
    dw_.dxfString(100, "AcDbText");
    dw_.coord(10, Finite(s.insert.x), Finite(s.insert.y));
    dw_.dxfReal(40, Finite(s.height));
    dw_.dxfString(1, EncodeDxfText(s.text));
    dw_.dxfReal(50, Finite(s.rotation));
    dw_.dxfReal(41, s.widthFactor > 0 ? Finite(s.widthFactor) : 1.0);
    if (st && st->obliqueAngle != 0) dw_.dxfReal(51, Finite(st->obliqueAngle));
    dw_.dxfString(7, EncodeDxfText(style));
    dw_.dxfInt(71, 0);
    dw_.dxfInt(72, static_cast<int>(s.hAlign));
    dw_.coord(11, Finite(ap.x), Finite(ap.y));
    dw_.dxfString(100, "AcDbText");
    dw_.dxfInt(73, static_cast<int>(s.vAlign));
  }

  void polyline(const Polyline& s, const DL_Attributes& a) {
    dw_.entity("LWPOLYLINE");
    dw_.dxfString(100, "AcDbEntity");
    dw_.entityAttributes(a);
    dw_.dxfString(100, "AcDbPolyline");
    dw_.dxfInt(90, static_cast<int>(s.vertices.size()));
    dw_.dxfInt(70, s.closed ? 1 : 0);
    dw_.dxfReal(43, 0.0);
    for (const Point& p : s.vertices) xy(10, p);
  }

  // HATCH as the CAD program writes a pattern hatch: each loop a polyline
  // boundary path, the pattern's lines (offsets in drawing coordinates) and
  // one seed point. Not associative: the loops are the hatch's own.
  void hatch(const Hatch& s, const DL_Attributes& a) {
    dw_.entity("HATCH");
    dw_.dxfString(100, "AcDbEntity");
    dw_.entityAttributes(a);
    dw_.dxfString(100, "AcDbHatch");
    dw_.coord(10, 0.0, 0.0);
    dw_.dxfReal(210, 0.0);
    dw_.dxfReal(220, 0.0);
    dw_.dxfReal(230, 1.0);
    dw_.dxfString(2, Upper(s.pattern));
    dw_.dxfInt(70, 0);  // pattern fill
    dw_.dxfInt(71, 0);  // not associative
    dw_.dxfInt(91, static_cast<int>(s.loops.size()));
    for (const auto& loop : s.loops) {
      dw_.dxfInt(92, 2 | 1);  // a polyline, external
      dw_.dxfInt(72, 0);      // no bulges
      dw_.dxfInt(73, 1);      // closed
      dw_.dxfInt(93, static_cast<int>(loop.size()));
      for (const Point& p : loop) xy(10, p);
      dw_.dxfInt(97, 0);
    }
    dw_.dxfInt(75, 0);  // odd parity
    dw_.dxfInt(76, 1);  // a predefined pattern
    dw_.dxfReal(52, Finite(s.angle));
    dw_.dxfReal(41, Finite(s.scale));
    dw_.dxfInt(77, 0);
    dw_.dxfInt(78, static_cast<int>(s.lines.size()));
    for (const HatchLine& l : s.lines) {
      dw_.dxfReal(53, Finite(l.angle));
      dw_.dxfReal(43, Finite(l.base.x));
      dw_.dxfReal(44, Finite(l.base.y));
      dw_.dxfReal(45, Finite(l.offset.x));
      dw_.dxfReal(46, Finite(l.offset.y));
      dw_.dxfInt(79, static_cast<int>(l.dashes.size()));
      for (double d : l.dashes) dw_.dxfReal(49, Finite(d));
    }
    dw_.dxfInt(98, 1);
    const Point seed = HatchSeedPoint(s);
    xy(10, seed);
  }

  // A 2D point: groups gc and gc + 10 (no Z, as polylines and hatch paths have it).
  void xy(int gc, Point p) {
    dw_.dxfReal(gc, Finite(p.x));
    dw_.dxfReal(gc + 10, Finite(p.y));
  }

  std::string styleName(const std::string& s) const {
    if (!s.empty() && d_.findTextStyle(s)) return d_.findTextStyle(s)->name;
    if (const TextStyle* c = d_.findTextStyle(d_.currentTextStyle)) return c->name;
    return "Standard";
  }

  void spline(const Spline& s, const DL_Attributes& a) {
    if (s.controlPoints.size() < 4 || s.knots.size() != s.controlPoints.size() + 4) {
      // Too few distinct points for a curve: the fit points as lines.
      for (size_t i = 1; i < s.fitPoints.size(); ++i)
        dxf_.writeLine(dw_, DL_LineData(s.fitPoints[i - 1].x, s.fitPoints[i - 1].y, 0, s.fitPoints[i].x,
                                        s.fitPoints[i].y, 0),
                       a);
      return;
    }
    DL_SplineData data(s.degree, static_cast<int>(s.knots.size()), static_cast<int>(s.controlPoints.size()),
                       static_cast<int>(s.fitPoints.size()), 8);
    data.tangentStartX = s.startTangent.x;
    data.tangentStartY = s.startTangent.y;
    data.tangentStartZ = 0;
    data.tangentEndX = s.endTangent.x;
    data.tangentEndY = s.endTangent.y;
    data.tangentEndZ = 0;
    dxf_.writeSpline(dw_, data, a);
    for (double k : s.knots) dxf_.writeKnot(dw_, DL_KnotData(k));
    for (const Point& p : s.controlPoints) dxf_.writeControlPoint(dw_, DL_ControlPointData(p.x, p.y, 0, 1.0));
    for (const Point& p : s.fitPoints) dxf_.writeFitPoint(dw_, DL_FitPointData(p.x, p.y, 0));
  }

  void dimension(const Entity& e, const Dimension& dim, const DimBlock& block) {
    // The text's middle point: where the geometry put the text.
    Point textMid = dim.location;
    for (const Entity& g : block.geometry)
      if (const auto* m = std::get_if<MText>(&g.shape)) textMid = m->insert;
    dw_.entity("DIMENSION");
    dw_.dxfString(100, "AcDbEntity");
    dw_.entityAttributes(attributes(e));
    dw_.dxfString(100, "AcDbDimension");
    dw_.dxfString(2, block.name);
    int type = 0;
    Point def = dim.location;
    switch (dim.kind) {
      case DimKind::Linear:
        type = 0;
        break;
      case DimKind::Aligned:
        type = 1;
        break;
      case DimKind::Angular:
        type = 2;
        def = OrientedAngular(dim).second2;
        break;
      case DimKind::Radius:
        type = 4;
        def = dim.p1;
        break;
    }
    if (dim.kind == DimKind::Linear || dim.kind == DimKind::Aligned) {
      // The definition point: where the dimension line meets the second
      // extension line.
      const Point u = dim.kind == DimKind::Linear ? Direction(dim.angle)
                                                  : (Distance(dim.p1, dim.p2) > 0
                                                         ? (dim.p2 - dim.p1) * (1.0 / Distance(dim.p1, dim.p2))
                                                         : Point{1, 0});
      const Point n = {-u.y, u.x};
      const double off = (dim.location.x - dim.p2.x) * n.x + (dim.location.y - dim.p2.y) * n.y;
      def = dim.p2 + n * off;
    }
    dw_.coord(10, Finite(def.x), Finite(def.y));
    dw_.coord(11, Finite(textMid.x), Finite(textMid.y));
    dw_.dxfInt(70, type | 32 | 128);
    dw_.dxfInt(71, 5);
    dw_.dxfInt(72, 1);
    dw_.dxfReal(41, 1.0);
    // The actual measurement: angles in radians, as the CAD program writes them.
    dw_.dxfReal(42, Finite(dim.kind == DimKind::Angular ? dim.measurement * kRad : dim.measurement));
    dw_.dxfString(1, EncodeDxfText(dim.text));
    dw_.dxfString(3, EncodeDxfText(d_.findDimStyle(dim.style) ? d_.findDimStyle(dim.style)->name : "Standard"));
    switch (dim.kind) {
      case DimKind::Linear:
      case DimKind::Aligned:
        dw_.dxfString(100, "AcDbAlignedDimension");
        dw_.coord(13, dim.p1.x, dim.p1.y);
        dw_.coord(14, dim.p2.x, dim.p2.y);
        if (dim.kind == DimKind::Linear) {
          dw_.dxfReal(50, dim.angle);
          dw_.dxfString(100, "AcDbRotatedDimension");
        }
        break;
      case DimKind::Angular: {
        const AngularPoints a = OrientedAngular(dim);
        dw_.dxfString(100, "AcDb2LineAngularDimension");
        dw_.coord(13, a.first1.x, a.first1.y);
        dw_.coord(14, a.first2.x, a.first2.y);
        dw_.coord(15, a.second1.x, a.second1.y);
        dw_.coord(16, dim.location.x, dim.location.y);
        break;
      }
      case DimKind::Radius:
        dw_.dxfString(100, "AcDbRadialDimension");
        dw_.coord(15, dim.p2.x, dim.p2.y);
        dw_.dxfReal(40, 0.0);
        break;
    }
  }

  const Drawing& d_;
  DL_Dxf& dxf_;
  DL_WriterA& dw_;
  std::vector<DimBlock> dimBlocks_;
  std::vector<std::pair<std::string, unsigned long>> styleHandles_;
};

}  // namespace

std::string EncodeDxfText(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const char32_t c = NextCodePointOrReplacement(utf8, i);
    if (c < 0x20 || c == 0x7F) {
      out += ' ';  // a DXF string holds no control characters
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      const int byte = UnicodeToCp1251(c);
      if (byte >= 0) {
        out += static_cast<char>(byte);
      } else {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\U+%04X", static_cast<unsigned>(c > 0xFFFF ? 0xFFFD : c));
        out += buf;
      }
    }
  }
  return out;
}

std::string DecodeDxfText(const std::string& s, bool utf8File) {
  std::string out;
  out.reserve(s.size() * 2);
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '\\' && i + 6 < s.size() + 0 && (s[i + 1] == 'U' || s[i + 1] == 'u') && s[i + 2] == '+') {
      unsigned v = 0;
      bool ok = true;
      for (size_t k = 3; k < 7; ++k) {
        const char h = s[i + k];
        v <<= 4;
        if (h >= '0' && h <= '9') v |= static_cast<unsigned>(h - '0');
        else if (h >= 'a' && h <= 'f') v |= static_cast<unsigned>(h - 'a' + 10);
        else if (h >= 'A' && h <= 'F') v |= static_cast<unsigned>(h - 'A' + 10);
        else ok = false;
      }
      if (ok) {
        AppendUtf8(out, v);
        i += 7;
        continue;
      }
    }
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80 || utf8File) {
      out += s[i++];
    } else {
      const char32_t cp = Cp1251ToUnicode(c);
      AppendUtf8(out, cp ? cp : 0xFFFD);
      ++i;
    }
  }
  return out;
}

std::string DxfText(const Drawing& drawing) {
  DL_Dxf dxf;
  BufferedWriter dw(DL_Codes::AC1015);
  Writer(drawing, dxf, dw).write();
  return std::string(dw.text());
}

void WriteDxf(const Drawing& drawing, const std::string& path) {
  DL_Dxf dxf;
  BufferedWriter dw(DL_Codes::AC1015);
  Writer(drawing, dxf, dw).write();
  try {
    WriteFileReplacing(path, dw.text());
  } catch (const FileWriteError& e) {
    throw DxfError(e.what());
  }
}

}  // namespace virdal::cad
