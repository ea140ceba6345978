#pragma once
// The pen that collects what the strokes put on the sheet, for the layout's
// collision tests: lines and arcs as segments (arcs as chords), texts,
// blocks, dimensions and splines as the SheetMeasure says the CAD program
// draws them. It keeps the entities it has drawn, as the CAD program does,
// for the mirror's window to select and for dimensions to pick by name.

#include "Pen.h"
#include "SheetMeasure.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace virdal::layout {

// A named arc as a dimension measures it: centre, radius, counter-clockwise
// start and end angles (degrees).
struct ArcShape {
  Point centre;
  double radius = 0, start = 0, end = 0;
};

class FootprintPen final : public Pen {
 public:
  explicit FootprintPen(const SheetMeasure& measure) : m_(measure) {}

  // Everything drawn so far.
  const Footprint& drawn() const { return all_; }
  // The segments of the newest entity, and of the last spline drawn.
  std::vector<Segment> lastEntity() const;
  const std::vector<Segment>& lastSpline() const { return lastSpline_; }
  // The named arc, when the three points made one.
  std::optional<ArcShape> namedArc(const std::string& name) const;

  // What `draw` puts on the sheet, forgotten afterwards: the footprint of an
  // item at one of its candidate places. The names drawn before stay known.
  template <class Draw>
  Footprint Trace(Draw&& draw) {
    const Mark m = mark();
    draw(static_cast<Pen&>(*this));
    Footprint f = since(m);
    rewind(m);
    return f;
  }

  void Layer(std::string_view) override {}
  void DimStyle(std::string_view) override {}
  void Line(std::span<const Point> points, bool close = false) override;
  using Pen::Line;
  void Polyline(std::span<const Point> points, bool closed) override;
  void Arc(Point a, Point b, Point c) override;
  void Circle(Point centre, Point through) override;
  void Spline(std::span<const Point> fit, Point startTangent, Point endTangent) override;
  using Pen::Spline;
  void Mirror(Point from, Point to, Point axisA, Point axisB) override;
  void Name(std::string_view handle) override;
  // Erasing is the sheet's own business (the title block's scale cell).
  void EraseWindow(Point, Point) override {}
  // The hatching lies inside the closed outline, which texts keep out of.
  void Hatch(std::string_view, double, double) override {}
  void Linear(Point p1, Point p2, DimDirection direction, bool say, std::string_view text,
              Point location) override;
  void Aligned(Point p1, Point p2, bool strayVertical, std::string_view text, Point location) override;
  void Radius(std::string_view arc, Point pick, std::string_view text, Point location) override;
  void Angular(std::string_view line1, Point pick1, std::string_view line2, Point pick2, std::string_view text,
               Point location) override;
  void Text(Point at, double height, double rotation, std::string_view text) override;
  void Insert(std::string_view block, Point at, std::string_view rotation) override;

 private:
  // An entity: its segments in all_.lines, and, for a line or an arc, what
  // a dimension picking it measures.
  struct Entity {
    std::size_t first = 0, end = 0;
    bool isLine = false;
    Segment line;
    std::optional<ArcShape> arc;
  };
  struct Mark {
    std::size_t lines = 0, texts = 0, entities = 0;
  };
  Mark mark() const { return {all_.lines.size(), all_.texts.size(), entities_.size()}; }
  Footprint since(const Mark& m) const;
  void rewind(const Mark& m);
  void add(const Footprint& f);
  void addSegments(std::size_t first);

  const SheetMeasure& m_;
  Footprint all_;
  std::vector<Entity> entities_;
  std::vector<Segment> lastSpline_;
  std::map<std::string, Entity, std::less<>> named_;
};

}  // namespace virdal::layout
