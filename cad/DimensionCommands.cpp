// Dimensions: DIMLINEAR, DIMALIGNED, DIMRADIUS, DIMANGULAR. Each asks for
// what it measures (two points, or objects), then for the dimension line's
// location, before which the text may be overridden ("_t") and, for a linear
// one, the direction fixed ("_h", "_v", "_r").

#include "cad/Command.h"
#include "cad/Selection.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace virdal::cad {

namespace {

// The location prompt and its options, shared by the four commands.
class Location {
 public:
  Location(bool linearOptions, bool angularOptions) : linear_(linearOptions), angular_(angularOptions) {}

  Prompt prompt() const {
    switch (state_) {
      case State::Location: {
        std::vector<const char*> kw = {"Mtext", "Text", "Angle"};
        if (linear_) kw.insert(kw.end(), {"Horizontal", "Vertical", "Rotated"});
        if (angular_) kw.push_back("Quadrant");
        return Prompt::ForPoint(false, kw);
      }
      case State::Text:
        return Prompt::ForText();
      case State::Angle: {
        Prompt p;
        p.number = true;
        return p;
      }
      case State::Quadrant:
        return Prompt::ForPoint();
    }
    return {};
  }

  // Takes an answer into `dim`; true once the location is given.
  bool take(const Reply& r, Dimension& dim) {
    switch (state_) {
      case State::Text:
        dim.text = r.text;
        state_ = State::Location;
        return false;
      case State::Angle:
        if (rotated_) fixedAngle = NormalAngle(r.number);  // the text's angle is not kept
        state_ = State::Location;
        return false;
      case State::Quadrant:
        state_ = State::Location;
        return false;
      case State::Location:
        break;
    }
    if (r.kind == Reply::Point) {
      dim.location = r.point;
      return true;
    }
    const std::string& k = r.keyword;
    if (k == "Text" || k == "Mtext") state_ = State::Text;
    else if (k == "Horizontal") fixedAngle = 0;
    else if (k == "Vertical") fixedAngle = 90;
    else if (k == "Angle" || k == "Rotated") {
      rotated_ = k == "Rotated";
      state_ = State::Angle;
    } else if (k == "Quadrant") state_ = State::Quadrant;
    return false;
  }

  std::optional<double> fixedAngle;  // a linear dimension's direction as given

 private:
  enum class State { Location, Text, Angle, Quadrant };
  bool linear_, angular_;
  State state_ = State::Location;
  bool rotated_ = false;
};

// Horizontal when the location lies between the origins' X (above or below
// them), vertical when it lies between their Y (left or right of them); a
// location beyond both points in both directions gives a horizontal one.
double LinearDirection(Point p1, Point p2, Point l) {
  const double eps = 1e-9;
  const bool inX = l.x >= std::min(p1.x, p2.x) - eps && l.x <= std::max(p1.x, p2.x) + eps;
  const bool inY = l.y >= std::min(p1.y, p2.y) - eps && l.y <= std::max(p1.y, p2.y) + eps;
  if (inX) return 0;
  if (inY) return 90;
  return 0;
}

void AddDimension(Session& s, Dimension dim, const Reply& r) {
  dim.style = s.drawing.currentDimStyle;
  s.add(std::move(dim), r);
}

// DIMLINEAR and DIMALIGNED: two extension line origins, then the location.
class LinearDimension : public Command {
 public:
  LinearDimension(Session& s, bool aligned) : s_(s), aligned_(aligned), location_(!aligned, false) {
    dim_.kind = aligned ? DimKind::Aligned : DimKind::Linear;
  }

  Prompt prompt() const override { return points_ < 2 ? Prompt::ForPoint() : location_.prompt(); }

  Step take(const Reply& r) override {
    if (points_ < 2) {
      if (points_++ == 0) {
        dim_.p1 = r.point;
        first_ = r;
      } else {
        dim_.p2 = r.point;
      }
      return Step::Next;
    }
    if (!location_.take(r, dim_)) return Step::Next;
    if (aligned_) {
      if (Distance(dim_.p1, dim_.p2) <= 0) {
        s_.message(first_, "начала выносных линий совпадают.");
        return Step::Done;
      }
      dim_.measurement = Distance(dim_.p1, dim_.p2);
      dim_.angle = AngleOf(dim_.p2 - dim_.p1);
    } else {
      dim_.angle = location_.fixedAngle ? *location_.fixedAngle : LinearDirection(dim_.p1, dim_.p2, dim_.location);
      const Point u = Direction(dim_.angle);
      dim_.measurement = std::abs((dim_.p2.x - dim_.p1.x) * u.x + (dim_.p2.y - dim_.p1.y) * u.y);
    }
    AddDimension(s_, dim_, r);
    return Step::Done;
  }

 private:
  Session& s_;
  bool aligned_;
  Location location_;
  Dimension dim_;
  int points_ = 0;
  Reply first_;
};

Prompt PickPrompt() {
  Prompt p;
  p.pick = true;
  return p;
}

// DIMRADIUS: an arc or a circle, then the location.
class RadiusDimension : public Command {
 public:
  explicit RadiusDimension(Session& s) : s_(s), location_(false, false) { dim_.kind = DimKind::Radius; }

  Prompt prompt() const override { return picked_ ? location_.prompt() : PickPrompt(); }

  Step take(const Reply& r) override {
    if (!picked_) {
      const Entity* e = PickedEntity(s_, r);
      if (!e) return Step::Next;
      if (const Arc* a = std::get_if<Arc>(&e->shape)) {
        arc_ = *a;
        dim_.p1 = a->centre;
        radius_ = a->radius;
      } else if (const Circle* c = std::get_if<Circle>(&e->shape)) {
        dim_.p1 = c->centre;
        radius_ = c->radius;
      } else {
        s_.message(r, "выбранный объект не дуга и не круг.");
        return Step::Next;
      }
      picked_ = true;
      return Step::Next;
    }
    if (!location_.take(r, dim_)) return Step::Next;
    // The arrow points at the arc where the line from its centre to the
    // location crosses it; when that is beyond the arc's ends, at the nearer end.
    double at = Distance(dim_.p1, dim_.location) > 0 ? AngleOf(dim_.location - dim_.p1) : 0;
    if (arc_) {
      const double span = ArcSpan(*arc_);
      if (NormalAngle(at - arc_->startAngle) > span) {
        const double toStart = std::min(NormalAngle(at - arc_->startAngle), NormalAngle(arc_->startAngle - at));
        const double toEnd = std::min(NormalAngle(at - arc_->endAngle), NormalAngle(arc_->endAngle - at));
        at = toStart <= toEnd ? arc_->startAngle : arc_->endAngle;
      }
    }
    dim_.p2 = dim_.p1 + Direction(at) * radius_;
    dim_.measurement = radius_;
    AddDimension(s_, dim_, r);
    return Step::Done;
  }

 private:
  Session& s_;
  Location location_;
  Dimension dim_;
  bool picked_ = false;
  std::optional<Arc> arc_;
  double radius_ = 0;
};

// DIMANGULAR: an arc (its two radii), or two lines; then the location, on
// the arc of the dimension.
class AngularDimension : public Command {
 public:
  explicit AngularDimension(Session& s) : s_(s), location_(false, true) { dim_.kind = DimKind::Angular; }

  Prompt prompt() const override { return state_ == State::Location ? location_.prompt() : PickPrompt(); }

  Step take(const Reply& r) override {
    switch (state_) {
      case State::First: {
        const Entity* e = PickedEntity(s_, r);
        if (!e) return Step::Next;
        if (const Arc* arc = std::get_if<Arc>(&e->shape)) {
          arc_ = *arc;
          dim_.p1 = arc->centre;
          dim_.p2 = ArcStart(*arc);
          dim_.p3 = arc->centre;
          dim_.p4 = ArcEnd(*arc);
          state_ = State::Location;
        } else if (const Line* l = std::get_if<Line>(&e->shape)) {
          first_ = *l;
          state_ = State::Second;
        } else {
          s_.message(r, "выбранный объект не отрезок и не дуга.");
        }
        return Step::Next;
      }
      case State::Second: {
        const Entity* e = PickedEntity(s_, r);
        if (!e) return Step::Next;
        const Line* l = std::get_if<Line>(&e->shape);
        if (!l) {
          s_.message(r, "выбранный объект не отрезок.");
          return Step::Next;
        }
        dim_.p1 = first_.a;
        dim_.p2 = first_.b;
        dim_.p3 = l->a;
        dim_.p4 = l->b;
        state_ = State::Location;
        return Step::Next;
      }
      case State::Location:
        break;
    }
    if (!location_.take(r, dim_)) return Step::Next;
    Point v;
    double s = 0, e = 0;
    if (!AngularSector(dim_, v, s, e)) {
      s_.message(r, "отрезки параллельны: угла между ними нет.");
      return Step::Done;
    }
    dim_.measurement = arc_ ? ArcSpan(*arc_) : NormalAngle(e - s);
    AddDimension(s_, dim_, r);
    return Step::Done;
  }

 private:
  enum class State { First, Second, Location };
  Session& s_;
  Location location_;
  State state_ = State::First;
  Dimension dim_;
  Line first_;
  std::optional<Arc> arc_;
};

}  // namespace

std::unique_ptr<Command> MakeDimLinear(Session& s) { return std::make_unique<LinearDimension>(s, false); }
std::unique_ptr<Command> MakeDimAligned(Session& s) { return std::make_unique<LinearDimension>(s, true); }
std::unique_ptr<Command> MakeDimRadius(Session& s) { return std::make_unique<RadiusDimension>(s); }
std::unique_ptr<Command> MakeDimAngular(Session& s) { return std::make_unique<AngularDimension>(s); }

}  // namespace virdal::cad
