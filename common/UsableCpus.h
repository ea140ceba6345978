#pragma once
// How many processors this process may run on: those of its affinity mask
// (taskset, a container's cpuset, Windows' start /affinity), not every core
// of the machine. Worker counts are chosen from it.

namespace virdal {

// At least 1.
unsigned UsableCpuCount();

}  // namespace virdal
