// Editing: MIRROR and ERASE, both on an object selection.

#include "Command.h"
#include "Selection.h"

#include <type_traits>
#include <variant>

namespace virdal::cad {

namespace {

Point Reflect(Point p, Point a, Point u) {
  const Point v = p - a;
  const double t = v.x * u.x + v.y * u.y;
  const Point foot = a + u * t;
  return foot * 2.0 - p;
}

// The mirror image of an entity about the line through `o` along the unit `u`.
Entity Mirrored(Entity e, Point o, Point u) {
  const double axis = AngleOf(u);
  auto R = [&](Point p) { return Reflect(p, o, u); };
  auto RD = [&](Point v) { return R(o + v) - o; };  // a direction
  std::visit(
      [&](auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, Line>) {
          s.a = R(s.a);
          s.b = R(s.b);
        } else if constexpr (std::is_same_v<T, Arc>) {
          const Point ps = R(ArcStart(s)), pe = R(ArcEnd(s));
          s.centre = R(s.centre);
          s.startAngle = AngleOf(pe - s.centre);
          s.endAngle = AngleOf(ps - s.centre);
        } else if constexpr (std::is_same_v<T, Circle>) {
          s.centre = R(s.centre);
        } else if constexpr (std::is_same_v<T, Solid>) {
          for (Point& p : s.corners) p = R(p);
        } else if constexpr (std::is_same_v<T, Spline>) {
          for (Point& p : s.fitPoints) p = R(p);
          for (Point& p : s.controlPoints) p = R(p);
          s.startTangent = RD(s.startTangent);
          s.endTangent = RD(s.endTangent);
        } else if constexpr (std::is_same_v<T, Text> || std::is_same_v<T, MText>) {
          // Texts keep reading forwards (MIRRTEXT 0): only their place moves.
          s.insert = R(s.insert);
          if constexpr (std::is_same_v<T, Text>) s.align = R(s.align);
        } else if constexpr (std::is_same_v<T, Insert>) {
          s.insert = R(s.insert);
          s.rotation = NormalAngle(2 * axis - s.rotation);
          s.yScale = -s.yScale;
        } else if constexpr (std::is_same_v<T, Polyline>) {
          for (Point& p : s.vertices) p = R(p);
        } else if constexpr (std::is_same_v<T, Hatch>) {
          // The pattern's lines mirrored too: ANSI31's 45° + a becomes 2·axis − 45° − a.
          for (auto& loop : s.loops)
            for (Point& p : loop) p = R(p);
          s.angle = NormalAngle(2 * axis - 90 - s.angle);
          s.lines = HatchPatternLines(s.pattern, s.scale, s.angle);
        } else if constexpr (std::is_same_v<T, Dimension>) {
          s.p1 = R(s.p1);
          s.p2 = R(s.p2);
          s.p3 = R(s.p3);
          s.p4 = R(s.p4);
          s.location = R(s.location);
          s.angle = NormalAngle(2 * axis - s.angle);
        }
      },
      e.shape);
  return e;
}

// MIRROR: the selection, two points of the mirror line, whether to erase the
// source objects (No by default).
class Mirror : public Command {
 public:
  explicit Mirror(Session& s) : s_(s), selection_(s) {}

  Prompt prompt() const override {
    switch (state_) {
      case State::Select:
        return selection_.prompt();
      case State::EraseSource: {
        Prompt p;
        p.empty = true;
        p.keywords = {"Yes", "No"};
        return p;
      }
      default:
        return Prompt::ForPoint();
    }
  }

  Step take(const Reply& r) override {
    switch (state_) {
      case State::Select:
        if (!selection_.take(r)) return Step::Next;
        if (selection_.chosen().empty()) {
          s_.message(r, "ничего не выбрано.");
          return Step::Done;
        }
        state_ = State::FirstPoint;
        return Step::Next;
      case State::FirstPoint:
        a_ = r.point;
        state_ = State::SecondPoint;
        return Step::Next;
      case State::SecondPoint:
        b_ = r;
        state_ = State::EraseSource;
        return Step::Next;
      case State::EraseSource:
        mirror(r, r.kind == Reply::Keyword && r.keyword == "Yes");
        return Step::Done;
    }
    return Step::Done;
  }

 private:
  enum class State { Select, FirstPoint, SecondPoint, EraseSource };

  void mirror(const Reply& last, bool eraseSource) {
    Drawing& d = s_.drawing;
    if (Distance(a_, b_.point) <= 0) {
      s_.message(b_, "точки линии отражения совпадают.");
      return;
    }
    const Point u = (b_.point - a_) * (1.0 / Distance(a_, b_.point));
    std::vector<Entity> copies;
    for (std::uint64_t h : selection_.chosen())
      if (const Entity* src = d.findEntity(h)) copies.push_back(Mirrored(*src, a_, u));
    const std::size_t erased = eraseSource ? copies.size() : 0;
    if (copies.size() > erased && !s_.roomFor(copies.size() - erased, last)) return;
    if (eraseSource) d.erase(selection_.chosen());
    for (Entity& e : copies) d.add(std::move(e));
  }

  Session& s_;
  Selection selection_;
  State state_ = State::Select;
  Point a_;
  Reply b_;
};

// ERASE: the selection; what it chose goes.
class Erase : public Command {
 public:
  explicit Erase(Session& s) : s_(s), selection_(s) {}
  Prompt prompt() const override { return selection_.prompt(); }
  Step take(const Reply& r) override {
    if (!selection_.take(r)) return Step::Next;
    if (selection_.chosen().empty()) s_.message(r, "ничего не выбрано.");
    else s_.drawing.erase(selection_.chosen());
    return Step::Done;
  }

 private:
  Session& s_;
  Selection selection_;
};

}  // namespace

std::unique_ptr<Command> MakeMirror(Session& s) { return std::make_unique<Mirror>(s); }
std::unique_ptr<Command> MakeErase(Session& s) { return std::make_unique<Erase>(s); }

}  // namespace virdal::cad
