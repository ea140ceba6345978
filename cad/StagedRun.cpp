#include "cad/StagedRun.h"

#include <algorithm>

namespace virdal::cad {

int StagedRun::stageOf(std::uint64_t handle) const {
  for (std::size_t i = 0; i < stages.size(); ++i)
    if (stages[i].holds(handle)) return static_cast<int>(i);
  return -1;
}

StagedRun RunScriptInStages(Drawing& drawing, std::string_view script,
                            const std::vector<ScriptStage>& stages) {
  std::vector<ScriptStage> pieces;
  if (stages.empty() || stages.front().begin > 0) pieces.push_back({"", 0});
  for (const ScriptStage& s : stages) pieces.push_back({s.name, std::min(s.begin, script.size())});

  StagedRun run;
  Interpreter interpreter(drawing);
  std::size_t seen = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::size_t begin = pieces[i].begin;
    const std::size_t end = i + 1 < pieces.size() ? std::max(begin, pieces[i + 1].begin) : script.size();
    const std::uint64_t first = drawing.nextHandle;
    interpreter.run(script.substr(begin, end - begin));
    run.stages.push_back({pieces[i].name, first, drawing.nextHandle});
    const std::vector<Message>& all = interpreter.messages();
    for (; seen < all.size(); ++seen) {
      Message m = all[seen];
      m.position += begin;
      run.messages.push_back(std::move(m));
    }
  }
  return run;
}

}  // namespace virdal::cad
