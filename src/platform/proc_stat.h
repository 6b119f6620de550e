// What /proc/PID/stat says of a process, read in one place for the printer's
// wait for its command, the end-to-end tests and the benchmark.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace velquora {

struct ProcStat {
  char state = 0;  // R, S, T (stopped), Z (a zombie), X (dead) ...
  pid_t parent = 0;
  pid_t group = 0;
  std::uint64_t cpu_ticks = 0;  // utime + stime, sysconf(_SC_CLK_TCK) a second

  // Neither a zombie nor dead.
  bool running() const { return state != 'Z' && state != 'X'; }
};

// The fields of a line of /proc/PID/stat; nullopt when it is not one.
std::optional<ProcStat> ParseProcStat(std::string_view line);
// nullopt when the process is gone (or /proc cannot be read).
std::optional<ProcStat> ReadProcStat(pid_t pid);

}  // namespace velquora
