// Hatching: -HATCH with its command-line prompts, the boundary given by
// selected closed polylines (no search for a boundary around a point).

#include "Command.h"
#include "Limits.h"
#include "Selection.h"

#include <cmath>
#include <cstdio>

namespace virdal::cad {

namespace {

std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// -HATCH: at its main prompt Properties sets the pattern (name, then for a
// pattern its scale and angle), Select objects chooses the boundaries, and ⏎
// makes the hatch and ends. A point there (an internal point, from which the
// CAD program would look for a boundary) is refused.
class HatchCommand : public Command {
 public:
  explicit HatchCommand(Session& s) : s_(s), selection_(s) {}

  Prompt prompt() const override {
    switch (state_) {
      case State::Main: {
        Prompt p;
        // A point is accepted here only so that take() can refuse it with its own explanation.
        p.point = true;
        p.empty = true;
        p.keywords = {"Properties", "Select"};
        return p;
      }
      case State::Pattern: {
        Prompt p = Prompt::ForName();
        p.empty = true;
        return p;
      }
      case State::Scale: {
        Prompt p;
        p.number = true;
        p.empty = true;
        return p;
      }
      case State::Angle:
        return Prompt::ForNumberOrPoint();
      case State::Select:
        return selection_.prompt();
    }
    return {};
  }

  Step take(const Reply& r) override {
    switch (state_) {
      case State::Main:
        if (r.kind == Reply::Keyword) {
          // prompt() offers two keywords in this state, so whatever is not Properties is Select.
          state_ = r.keyword == std::string("Properties") ? State::Pattern : State::Select;
          return Step::Next;
        }
        if (r.kind == Reply::Point) {
          s_.line.refuse(r, "контур по внутренней точке не ищется: выберите замкнутую полилинию (Select).");
          return Step::Next;
        }
        // Only ⏎ is left here. The command ends even when finish() builds nothing.
        finish(r);
        return Step::Done;
      case State::Pattern:
        if (r.kind == Reply::Name) {
          if (!IsKnownHatchPattern(r.text)) {
            s_.line.refuse(r, "образец штриховки не известен: есть ANSI31.");
            return Step::Next;
          }
          // The lookup ignores case, so the canonical spelling is stored instead of what was
          // typed.
          pattern_ = "ANSI31";
        }
        state_ = State::Scale;
        return Step::Next;
      case State::Scale:
        if (r.kind == Reply::Number) {
          // The negated comparison also catches NaN. The state stays at Scale, so the same prompt
          // comes again.
          if (!(r.number > 0) || !std::isfinite(r.number)) {
            s_.line.refuse(r, "масштаб образца должен быть положительным.");
            return Step::Next;
          }
          scale_ = r.number;
        }
        state_ = State::Angle;
        return Step::Next;
      case State::Angle:
        // ⏎ keeps the angle already held.
        if (r.kind != Reply::Empty) angle_ = RotationOf(r, Point{0, 0});
        state_ = State::Main;
        return Step::Next;
      case State::Select:
        if (selection_.take(r)) state_ = State::Main;
        return Step::Next;
    }
    return Step::Done;
  }

 private:
  enum class State { Main, Pattern, Scale, Angle, Select };

  // The settings go into the session before the boundaries are checked, so they stay for the next
  // -HATCH even when this one builds nothing.
  void finish(const Reply& r) {
    s_.hatchPattern = pattern_;
    s_.hatchScale = scale_;
    s_.hatchAngle = angle_;
    Hatch h;
    h.pattern = pattern_;
    h.scale = scale_;
    h.angle = angle_;
    for (std::uint64_t handle : selection_.chosen()) {
      const Entity* e = s_.drawing.findEntity(handle);
      const Polyline* pl = e ? std::get_if<Polyline>(&e->shape) : nullptr;
      std::vector<Point> loop;
      if (pl) loop = pl->vertices;
      // A closed polyline may repeat its first vertex at the end. Dropping it turns a square
      // stored as five points into four, so the size test below counts real corners.
      if (loop.size() > 1 && loop.front() == loop.back()) loop.pop_back();
      // LoopArea2 gives twice the signed area, ±200 for a 10 by 10 square, so abs accepts both
      // directions of travel. A NaN area fails the negated comparison too. An object refused here
      // is reported and skipped, and the others still become loops.
      if (!pl || !pl->closed || loop.size() < 3 || !(std::abs(LoopArea2(loop)) > 1e-12)) {
        char id[24];
        std::snprintf(id, sizeof id, "#%llX", static_cast<unsigned long long>(handle));
        s_.message(r, std::string("объект ") + id + " не замкнутая полилиния: контуром штриховки он не стал.");
        continue;
      }
      h.loops.push_back(std::move(loop));
    }
    if (h.loops.empty()) {
      s_.message(r, "контур не выбран: штриховка не построена.");
      return;
    }
    h.lines = HatchPatternLines(h.pattern, h.scale, h.angle);
    const double lines = HatchLineCount(h);
    if (lines > limits::kMaxHatchLines) {
      s_.message(r, "штриховка не построена: при масштабе " + Number(h.scale) + " в контуре было бы больше " +
                        Number(limits::kMaxHatchLines) + " линий.");
      return;
    }
    s_.add(std::move(h), r);
  }

  Session& s_;
  Selection selection_;
  State state_ = State::Main;
  // These three initialisers read s_, so s_ must stay declared above them. They start from the
  // session's settings, which is what ⏎ at each Properties prompt keeps.
  std::string pattern_ = s_.hatchPattern;
  double scale_ = s_.hatchScale;
  double angle_ = s_.hatchAngle;
};

}  // namespace

std::unique_ptr<Command> MakeHatch(Session& s) { return std::make_unique<HatchCommand>(s); }

}  // namespace virdal::cad
