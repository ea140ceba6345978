#pragma once
// Progress of a batch job, told to its caller on the caller's own thread, so
// that a window can show it in a progress dialog and a command on stderr.

#include <cstddef>
#include <functional>

namespace virdal {

// Called after each item of a batch with the items done and the items in all.
// Returning false stops the batch: what is done stays done, the rest is left.
using BatchProgress = std::function<bool(std::size_t done, std::size_t total)>;

}  // namespace virdal
