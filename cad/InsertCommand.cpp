// Block insertion: -INSERT: block name, insertion point, X scale, Y scale
// (⏎: the X scale), rotation.

#include "cad/Command.h"
#include "cad/Messages.h"

namespace virdal::cad {

namespace {

class InsertCommand : public Command {
 public:
  explicit InsertCommand(Session& s) : s_(s) {}

  Prompt prompt() const override {
    Prompt p;
    switch (state_) {
      case State::Name:
        return Prompt::ForName();
      case State::Point:
        return Prompt::ForPoint();
      case State::XScale:
      case State::YScale:
        p.number = true;
        p.empty = true;
        return p;
      case State::Rotation:
        return Prompt::ForNumberOrPoint();
    }
    return p;
  }

  Step take(const Reply& r) override {
    switch (state_) {
      case State::Name: {
        const Block* b = s_.drawing.findBlock(r.text);
        if (!b || (!r.text.empty() && r.text[0] == '*')) {
          s_.message(r, "блок «" + Shortened(r.text) + "» не найден.");
          return Step::Done;
        }
        insert_.block = b->name;
        state_ = State::Point;
        return Step::Next;
      }
      case State::Point:
        insert_.insert = r.point;
        state_ = State::XScale;
        return Step::Next;
      case State::XScale:
        insert_.xScale = r.kind == Reply::Number && r.number != 0 ? r.number : 1;
        state_ = State::YScale;
        return Step::Next;
      case State::YScale:
        insert_.yScale = r.kind == Reply::Number && r.number != 0 ? r.number : insert_.xScale;
        state_ = State::Rotation;
        return Step::Next;
      case State::Rotation:
        break;
    }
    insert_.rotation = RotationOf(r, insert_.insert);
    s_.add(insert_, r);
    return Step::Done;
  }

 private:
  enum class State { Name, Point, XScale, YScale, Rotation };
  Session& s_;
  State state_ = State::Name;
  Insert insert_;
};

}  // namespace

std::unique_ptr<Command> MakeInsert(Session& s) { return std::make_unique<InsertCommand>(s); }

}  // namespace virdal::cad
