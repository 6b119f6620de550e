/*
 * Reads a process's figures from /proc, afresh on each call, so that two readings can be
 * subtracted. Values from stat throw when it cannot be read, while the optional ones come back
 * empty.
 */
#include "proc_stats.h"

#include <fstream>
#include <sstream>
#include <string>

#include "platform/proc_stat.h"
#include "pty_process.h"

namespace velquora::bench {
namespace {

// A file that cannot be opened gives an empty string, which the callers then fail to parse or
// match.
std::string ReadProc(pid_t pid, const char* name) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

ProcStat StatOf(pid_t pid) {
  const std::optional<ProcStat> stat = ReadProcStat(pid);
  if (!stat) throw BenchFailure("no /proc stat for " + std::to_string(pid));
  return *stat;
}

}  // namespace

std::uint64_t CpuTicks(pid_t pid) {
  return StatOf(pid).cpu_ticks;
}

std::optional<std::uint64_t> CpuNanos(pid_t pid) {
  std::istringstream fields(ReadProc(pid, "schedstat"));
  std::uint64_t nanos = 0;
  if (fields >> nanos) return nanos;
  return std::nullopt;
}

std::optional<long> PeakKib(pid_t pid) {
  std::istringstream status(ReadProc(pid, "status"));
  for (std::string line; std::getline(status, line);) {
    // Skips the 6 characters of the label; stol passes over the blanks and stops before the unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return std::nullopt;
}

bool SleepingIn(pid_t pid, const char* command) {
  std::string comm = ReadProc(pid, "comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  // The name is compared first, so a process without a readable comm gives false and StatOf is not
  // reached to throw.
  return comm == command && StatOf(pid).state == 'S';
}

}  // namespace velquora::bench
