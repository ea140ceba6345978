#pragma once
// Runs a script stage by stage on one drawing, remembering which stage made
// each entity: the handles the drawing gives out grow with every entity added,
// so the entities of a stage are those whose handle lies in its range.

#include "cad/Interpreter.h"
#include "cad/Model.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace virdal::cad {

// A stage of a script: its name and the byte offset where it begins; it ends
// where the next one begins (the last one at the end of the script).
struct ScriptStage {
  std::string name;
  std::size_t begin = 0;
};

// The entities one stage made: handles from `first` up to, not including, `end`.
struct StageEntities {
  std::string name;
  std::uint64_t first = 0, end = 0;
  bool holds(std::uint64_t handle) const { return handle >= first && handle < end; }
};

struct StagedRun {
  std::vector<Message> messages;  // positions in the whole script
  std::vector<StageEntities> stages;
  // The index of the stage that made the entity; -1 for the template's.
  int stageOf(std::uint64_t handle) const;
};

// Runs the stages in order, each to its end, with one interpreter, so that
// what a stage leaves (the current layer, AutoLISP variables) carries into the
// next as in one run. Stages must begin at command boundaries; text before the
// first stage runs as a stage of its own named "".
StagedRun RunScriptInStages(Drawing& drawing, std::string_view script,
                            const std::vector<ScriptStage>& stages);

}  // namespace virdal::cad
