#pragma once
// Bounding boxes of entities, in drawing coordinates: for window selection and
// for fitting a drawing into a view.

#include "cad/Model.h"

#include <optional>

namespace virdal::cad {

struct Box {
  Point min{1e300, 1e300};
  Point max{-1e300, -1e300};
  bool empty() const { return min.x > max.x || min.y > max.y; }
  void add(Point p);
  void add(const Box& b);
  bool contains(const Box& inner) const;
  bool overlaps(const Box& other) const;
};

// The box of one entity (texts estimated from their height and length);
// empty for an entity with nothing to draw.
Box EntityExtents(const Drawing& d, const Entity& e);

// Crossing selection: true when some part of the entity lies inside `window`
// or on its edge. Lines, arcs, circles and splines count by their curve (a
// diagonal line whose box overlaps the window but which passes beside it does
// not cross it), solids by their filled area, texts by their box, inserts and
// dimensions by what they draw.
bool EntityCrosses(const Drawing& d, const Entity& e, const Box& window);

// The box of all of a drawing's model-space entities.
Box DrawingExtents(const Drawing& d);

}  // namespace virdal::cad
