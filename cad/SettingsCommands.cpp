// Settings: -LAYER (Set, Make, New) and -DIMSTYLE (Restore).

#include "cad/Command.h"
#include "cad/Limits.h"
#include "cad/Messages.h"

#include <utility>

namespace virdal::cad {

namespace {

// -LAYER: an option and a layer name, as often as given; ⏎ ends.
class LayerCommand : public Command {
 public:
  explicit LayerCommand(Session& s) : s_(s) {}

  Prompt prompt() const override {
    if (!option_.empty()) return Prompt::ForName();
    Prompt p;
    p.empty = true;
    p.keywords = {"Set", "Make", "New"};
    return p;
  }

  Step take(const Reply& r) override {
    if (option_.empty()) {
      if (r.kind != Reply::Keyword) return Step::Done;
      option_ = r.keyword;
      return Step::Next;
    }
    const std::string option = std::exchange(option_, {});
    Drawing& d = s_.drawing;
    if (option == "Set") {
      if (const Layer* l = d.findLayer(r.text)) d.currentLayer = l->name;
      else s_.message(r, "слой «" + Shortened(r.text) + "» не найден.");
      return Step::Next;
    }
    if (!d.findLayer(r.text)) {
      if (d.layers.size() >= limits::kMaxLayers) {
        s_.line.refuse(r, "в чертеже не может быть больше " + std::to_string(limits::kMaxLayers) + " слоёв.");
        return Step::Next;
      }
      Layer l;
      l.name = r.text;
      d.layers.push_back(l);
    }
    if (option == "Make") d.currentLayer = d.findLayer(r.text)->name;
    return Step::Next;
  }

 private:
  Session& s_;
  std::string option_;  // the option whose name is asked for; empty: the option prompt
};

// -DIMSTYLE: Restore (the default) and a style name; STatus ends.
class DimStyleCommand : public Command {
 public:
  explicit DimStyleCommand(Session& s) : s_(s) {}

  Prompt prompt() const override {
    if (naming_) return Prompt::ForName();
    Prompt p;
    p.empty = true;
    p.keywords = {"Restore", "STatus"};
    return p;
  }

  Step take(const Reply& r) override {
    if (!naming_) {
      if (r.kind == Reply::Keyword && r.keyword == "STatus") return Step::Done;
      naming_ = true;
      return Step::Next;
    }
    Drawing& d = s_.drawing;
    if (const DimStyle* st = d.findDimStyle(r.text)) d.currentDimStyle = st->name;
    else s_.message(r, "размерный стиль «" + Shortened(r.text) + "» не найден.");
    return Step::Done;
  }

 private:
  Session& s_;
  bool naming_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeLayer(Session& s) { return std::make_unique<LayerCommand>(s); }
std::unique_ptr<Command> MakeDimStyle(Session& s) { return std::make_unique<DimStyleCommand>(s); }

}  // namespace virdal::cad
