// Single-line text: -TEXT (TEXT, DTEXT): start point (or Justify, Style
// first), height unless the style fixes it, rotation, the text itself.

#include "cad/Command.h"
#include "cad/Messages.h"

#include <map>
#include <utility>

namespace virdal::cad {

namespace {

class TextCommand : public Command {
 public:
  explicit TextCommand(Session& s) : s_(s) {}

  Prompt prompt() const override {
    Prompt p;
    switch (state_) {
      case State::Start:
        return Prompt::ForPoint(false, {"Justify", "Style"});
      case State::StyleName:
        return Prompt::ForName();
      case State::Justify:
        p.keywords = {"Left", "Center", "Right", "Middle", "TL", "TC", "TR", "ML", "MC", "MR", "BL", "BC", "BR"};
        return p;
      case State::Height:
      case State::Rotation:
        return Prompt::ForNumberOrPoint();
      case State::Text:
        return Prompt::ForText();
    }
    return p;
  }

  Step take(const Reply& r) override {
    Drawing& d = s_.drawing;
    switch (state_) {
      case State::Start:
        if (r.kind == Reply::Keyword) {
          state_ = r.keyword == "Style" ? State::StyleName : State::Justify;
          return Step::Next;
        }
        startPoint(r.point);
        return Step::Next;
      case State::StyleName:
        if (const TextStyle* st = d.findTextStyle(r.text)) d.currentTextStyle = st->name;
        else s_.message(r, "текстовый стиль «" + Shortened(r.text) + "» не найден.");
        state_ = State::Start;
        return Step::Next;
      case State::Justify: {
        static const std::map<std::string, std::pair<HAlign, VAlign>> kJustify = {
            {"Left", {HAlign::Left, VAlign::Baseline}},   {"Center", {HAlign::Centre, VAlign::Baseline}},
            {"Right", {HAlign::Right, VAlign::Baseline}}, {"Middle", {HAlign::Centre, VAlign::Middle}},
            {"TL", {HAlign::Left, VAlign::Top}},          {"TC", {HAlign::Centre, VAlign::Top}},
            {"TR", {HAlign::Right, VAlign::Top}},         {"ML", {HAlign::Left, VAlign::Middle}},
            {"MC", {HAlign::Centre, VAlign::Middle}},     {"MR", {HAlign::Right, VAlign::Middle}},
            {"BL", {HAlign::Left, VAlign::Bottom}},       {"BC", {HAlign::Centre, VAlign::Bottom}},
            {"BR", {HAlign::Right, VAlign::Bottom}}};
        const auto& hv = kJustify.at(r.keyword);
        text_.hAlign = hv.first;
        text_.vAlign = hv.second;
        state_ = State::Start;
        return Step::Next;
      }
      case State::Height: {
        const double height = r.kind == Reply::Empty   ? s_.textSize
                              : r.kind == Reply::Point ? Distance(text_.insert, r.point)
                                                       : r.number;
        if (!(height > 0)) {
          s_.message(r, "высота должна быть положительной.");
          return Step::Next;
        }
        text_.height = s_.textSize = height;
        state_ = State::Rotation;
        return Step::Next;
      }
      case State::Rotation:
        text_.rotation = RotationOf(r, text_.insert);
        state_ = State::Text;
        return Step::Next;
      case State::Text:
        text_.text = r.text;
        s_.add(text_, r);
        return Step::Done;
    }
    return Step::Done;
  }

 private:
  enum class State { Start, StyleName, Justify, Height, Rotation, Text };

  // The start point: the style's fixed height, if it has one, spares the
  // height prompt.
  void startPoint(Point p) {
    const Drawing& d = s_.drawing;
    text_.insert = text_.align = p;
    text_.style = d.currentTextStyle;
    const TextStyle* style = d.findTextStyle(d.currentTextStyle);
    if (style) text_.widthFactor = style->widthFactor;
    if (style && style->height > 0) {
      text_.height = style->height;
      state_ = State::Rotation;
    } else {
      state_ = State::Height;
    }
  }

  Session& s_;
  State state_ = State::Start;
  Text text_;
};

}  // namespace

std::unique_ptr<Command> MakeText(Session& s) { return std::make_unique<TextCommand>(s); }

}  // namespace virdal::cad
