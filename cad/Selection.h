#pragma once
// Choosing entities: the object selection of the editing commands, and the
// single object pick of the dimension commands.

#include "cad/Command.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace virdal::cad {

// The "Select objects" prompts, a small state machine of its own that a
// command runs before its own prompts. Windows: "Window", or two points from
// left to right, take what lies entirely inside; "Crossing", or two points
// from right to left, what lies inside or crosses an edge (Extents.h).
// Object picks, "Last" (the newest entity the script made) and "ALL" add to
// the selection; a lone ⏎ ends it. The template's own entities can be chosen.
class Selection {
 public:
  explicit Selection(Session& session) : s_(session) {}
  Prompt prompt() const;
  // Takes the answer to prompt(); true when the selection has ended.
  bool take(const Reply& reply);
  // The chosen entities' handles, in the order they were chosen.
  const std::vector<std::uint64_t>& chosen() const { return chosen_; }

 private:
  enum class State { Objects, FirstCorner, SecondCorner };
  void choose(std::uint64_t handle);
  void window(Point a, Point b, bool crossing);

  Session& s_;
  State state_ = State::Objects;
  Point corner_;
  std::string mode_;  // "Window", "Crossing", or empty: by the corners' order
  std::vector<std::uint64_t> chosen_;
  std::unordered_set<std::uint64_t> taken_;
};

// The entity of an object pick: by its name, or the newest one under a point.
// nullptr, with a message, when there is none.
const Entity* PickedEntity(Session& session, const Reply& reply);

}  // namespace virdal::cad
