#include "cad/Selection.h"

#include "cad/Extents.h"

#include <cstdio>

namespace virdal::cad {

Prompt Selection::prompt() const {
  if (state_ != State::Objects) return Prompt::ForPoint();
  Prompt p;
  p.pick = true;
  p.point = true;
  p.empty = true;
  p.keywords = {"Last", "ALL", "Window", "Crossing"};
  return p;
}

void Selection::choose(std::uint64_t handle) {
  if (taken_.insert(handle).second) chosen_.push_back(handle);
}

void Selection::window(Point a, Point b, bool crossing) {
  Box w;
  w.add(a);
  w.add(b);
  const Drawing& d = s_.drawing;
  for (const Entity& e : d.entities)
    if (crossing ? EntityCrosses(d, e, w) : w.contains(EntityExtents(d, e))) choose(e.handle);
}

bool Selection::take(const Reply& r) {
  const Drawing& d = s_.drawing;
  switch (state_) {
    case State::FirstCorner:
      corner_ = r.point;
      state_ = State::SecondCorner;
      return false;
    case State::SecondCorner:
      window(corner_, r.point, mode_ == "Crossing" || (mode_ != "Window" && r.point.x < corner_.x));
      state_ = State::Objects;
      return false;
    case State::Objects:
      break;
  }
  switch (r.kind) {
    case Reply::Empty:
      return true;
    case Reply::Pick:
      if (d.findEntity(r.handle)) choose(r.handle);
      else s_.message(r, "выбранный объект не существует.");
      return false;
    case Reply::Keyword:
      if (r.keyword == "Last") {
        if (d.entities.size() > d.templateEntities) choose(d.entities.back().handle);
      } else if (r.keyword == "ALL") {
        for (const Entity& e : d.entities) choose(e.handle);
      } else {
        mode_ = r.keyword;
        state_ = State::FirstCorner;
      }
      return false;
    default:  // a point starts a window; the second corner closes it
      corner_ = r.point;
      mode_.clear();
      state_ = State::SecondCorner;
      return false;
  }
}

const Entity* PickedEntity(Session& s, const Reply& r) {
  const Drawing& d = s.drawing;
  if (r.kind == Reply::Pick) {
    const Entity* e = d.findEntity(r.handle);
    if (!e) s.message(r, "выбранный объект не существует.");
    return e;
  }
  if (r.kind == Reply::Point) {
    const double tol = 0.5;
    Box pickBox;
    pickBox.add(r.point - Point{tol, tol});
    pickBox.add(r.point + Point{tol, tol});
    for (auto it = d.entities.rbegin(); it != d.entities.rend(); ++it)
      if (EntityExtents(d, *it).overlaps(pickBox)) return &*it;
    char x[40], y[40];
    std::snprintf(x, sizeof x, "%.10g", r.point.x);
    std::snprintf(y, sizeof y, "%.10g", r.point.y);
    s.message(r, std::string("в точке ") + x + "," + y + " объекта нет.");
  }
  return nullptr;
}

}  // namespace virdal::cad
