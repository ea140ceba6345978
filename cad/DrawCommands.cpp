// Drawing: LINE, ARC, CIRCLE, SPLINE, PLINE.

#include "Command.h"
#include "Limits.h"

#include <cmath>

namespace virdal::cad {

namespace {

// LINE: a first point, then one segment to each further point; Undo takes
// the last segment back, Close (after two segments) returns to the first
// point, ⏎ ends.
class LineCommand : public Command {
 public:
  explicit LineCommand(Session& s) : s_(s) {}

  Prompt prompt() const override {
    if (!started_) return Prompt::ForPoint();
    std::vector<const char*> kw = {"Undo"};
    if (segments_.size() >= 2) kw.push_back("Close");
    return Prompt::ForPoint(true, kw);
  }

  Step take(const Reply& r) override {
    if (!started_) {
      start_ = from_ = r.point;
      started_ = true;
      return Step::Next;
    }
    if (r.kind == Reply::Point) {
      const Entity* e = s_.add(Line{from_, r.point}, r);
      if (!e) return Step::Done;
      segments_.push_back(e->handle);
      from_ = r.point;
      return Step::Next;
    }
    if (r.kind == Reply::Keyword && r.keyword == "Close") {
      s_.add(Line{from_, start_}, r);
      s_.line.lastPoint = start_;
      return Step::Done;
    }
    if (r.kind == Reply::Keyword) {  // Undo
      if (segments_.empty()) return Step::Next;
      const std::uint64_t h = segments_.back();
      segments_.pop_back();
      if (const Entity* e = s_.drawing.findEntity(h)) {
        from_ = std::get<Line>(e->shape).a;
        s_.drawing.erase({h});
      }
      s_.line.lastPoint = from_;
      return Step::Next;
    }
    return Step::Done;  // ⏎
  }

 private:
  Session& s_;
  bool started_ = false;
  Point start_, from_;
  std::vector<std::uint64_t> segments_;
};

// ARC: start point, second point, end point.
class ArcCommand : public Command {
 public:
  explicit ArcCommand(Session& s) : s_(s) {}
  Prompt prompt() const override { return Prompt::ForPoint(); }
  Step take(const Reply& r) override {
    points_.push_back(r.point);
    if (points_.size() < 3) return Step::Next;
    if (auto arc = ArcThroughPoints(points_[0], points_[1], points_[2])) s_.add(*arc, r);
    else s_.message(r, "через эти три точки дуга не проходит.");
    return Step::Done;
  }

 private:
  Session& s_;
  std::vector<Point> points_;
};

// CIRCLE: centre, then the radius or a point on the circle.
class CircleCommand : public Command {
 public:
  explicit CircleCommand(Session& s) : s_(s) {}
  Prompt prompt() const override {
    if (!centre_) return Prompt::ForPoint();
    Prompt p;
    p.point = true;
    p.number = true;
    return p;
  }
  Step take(const Reply& r) override {
    if (!centre_) {
      centre_ = r.point;
      return Step::Next;
    }
    const double radius = r.kind == Reply::Point ? Distance(*centre_, r.point) : r.number;
    if (radius > 0 && std::isfinite(radius)) {
      s_.add(Circle{*centre_, radius}, r);
      return Step::Done;
    }
    s_.message(r, "радиус должен быть положительным.");
    return Step::Next;
  }

 private:
  Session& s_;
  std::optional<Point> centre_;
};

// SPLINE: fit points up to ⏎ (after two at least), then the start and end
// tangent points (⏎: a natural end).
class SplineCommand : public Command {
 public:
  explicit SplineCommand(Session& s) : s_(s) {}
  Prompt prompt() const override {
    return state_ == State::Fit ? Prompt::ForPoint(fit_.size() >= 2) : Prompt::ForPoint(true);
  }
  Step take(const Reply& r) override {
    switch (state_) {
      case State::Fit:
        if (r.kind == Reply::Empty) {
          state_ = State::StartTangent;
        } else if (fit_.size() >= limits::kMaxSplineFitPoints) {
          s_.line.refuse(r, "у сплайна не может быть больше " + std::to_string(limits::kMaxSplineFitPoints) +
                                " определяющих точек.");
        } else {
          fit_.push_back(r.point);
        }
        return Step::Next;
      case State::StartTangent:
        startDirection_ = r.kind == Reply::Point ? r.point - fit_.front() : Point{};
        state_ = State::EndTangent;
        return Step::Next;
      case State::EndTangent:
        break;
    }
    const Point endDirection = r.kind == Reply::Point ? r.point - fit_.back() : Point{};
    s_.add(SplineFromFitPoints(fit_, startDirection_, endDirection), r);
    return Step::Done;
  }

 private:
  enum class State { Fit, StartTangent, EndTangent };
  Session& s_;
  State state_ = State::Fit;
  std::vector<Point> fit_;
  Point startDirection_;
};

// PLINE: a start point, then the next vertices (straight segments only);
// Undo takes the last vertex back, Close (after two segments) closes the
// polyline and ends, ⏎ ends it open. One entity, made when the command ends.
class PlineCommand : public Command {
 public:
  explicit PlineCommand(Session& s) : s_(s) {}

  Prompt prompt() const override {
    if (vertices_.empty()) return Prompt::ForPoint();
    std::vector<const char*> kw = {"Undo"};
    if (vertices_.size() >= 3) kw.push_back("Close");
    return Prompt::ForPoint(true, kw);
  }

  Step take(const Reply& r) override {
    if (r.kind == Reply::Point) {
      if (vertices_.size() >= limits::kMaxPolylineVertices) {
        s_.line.refuse(r, "у полилинии не может быть больше " + std::to_string(limits::kMaxPolylineVertices) +
                              " вершин.");
        return Step::Next;
      }
      vertices_.push_back(r.point);
      return Step::Next;
    }
    if (r.kind == Reply::Keyword && r.keyword == std::string("Undo")) {
      if (vertices_.size() > 1) vertices_.pop_back();
      s_.line.lastPoint = vertices_.back();
      return Step::Next;
    }
    const bool closed = r.kind == Reply::Keyword;  // Close
    if (closed) s_.line.lastPoint = vertices_.front();
    if (vertices_.size() >= 2) s_.add(Polyline{vertices_, closed}, r);
    return Step::Done;
  }

 private:
  Session& s_;
  std::vector<Point> vertices_;
};

}  // namespace

std::unique_ptr<Command> MakePline(Session& s) { return std::make_unique<PlineCommand>(s); }
std::unique_ptr<Command> MakeLine(Session& s) { return std::make_unique<LineCommand>(s); }
std::unique_ptr<Command> MakeArc(Session& s) { return std::make_unique<ArcCommand>(s); }
std::unique_ptr<Command> MakeCircle(Session& s) { return std::make_unique<CircleCommand>(s); }
std::unique_ptr<Command> MakeSpline(Session& s) { return std::make_unique<SplineCommand>(s); }

}  // namespace virdal::cad
