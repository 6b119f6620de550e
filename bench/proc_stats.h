// What /proc tells about a running process.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace velquora::bench {

// utime + stime, in clock ticks (sysconf(_SC_CLK_TCK) a second).
std::uint64_t CpuTicks(pid_t pid);
// The scheduler's own count of time on a CPU, in nanoseconds, where the
// kernel offers it: the same quantity at a far finer grain than ticks.
std::optional<std::uint64_t> CpuNanos(pid_t pid);
// Peak resident set (VmHWM), in KiB.
std::optional<long> PeakKib(pid_t pid);
// Whether the process is asleep (state S) running `command` (after exec).
bool SleepingIn(pid_t pid, const char* command);

}  // namespace velquora::bench
