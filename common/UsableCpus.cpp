#include "common/UsableCpus.h"

#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

namespace virdal {

unsigned UsableCpuCount() {
#ifdef _WIN32
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned n = 0;
    for (; process; process &= process - 1) ++n;
    return n;
  }
#elif defined(__linux__)
  // A set large enough for any machine: the call fails with EINVAL when the
  // kernel's mask is larger than the set given, so it is grown until it fits.
  for (int cpus = 1024; cpus <= 1 << 16; cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set) break;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    if (sched_getaffinity(0, size, set) == 0) {
      const int n = CPU_COUNT_S(size, set);
      CPU_FREE(set);
      if (n > 0) return static_cast<unsigned>(n);
      break;
    }
    CPU_FREE(set);
  }
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}

}  // namespace virdal
