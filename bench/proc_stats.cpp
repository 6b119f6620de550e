#include "proc_stats.h"

#include <fstream>
#include <sstream>
#include <string>

#include "pty_process.h"

namespace velquora::bench {
namespace {

std::string ReadProc(pid_t pid, const char* name) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The fields of /proc/PID/stat after the command name, which may itself
// hold blanks and parentheses: field 3 (state) comes first.
std::istringstream StatFields(pid_t pid) {
  const std::string stat = ReadProc(pid, "stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) throw BenchFailure("no /proc stat for " + std::to_string(pid));
  return std::istringstream(stat.substr(close + 1));
}

}  // namespace

std::uint64_t CpuTicks(pid_t pid) {
  std::istringstream fields = StatFields(pid);
  std::string skip;
  for (int field = 3; field <= 13; ++field)
    fields >> skip;
  std::uint64_t utime = 0;
  std::uint64_t stime = 0;
  fields >> utime >> stime;
  return utime + stime;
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
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return std::nullopt;
}

bool SleepingIn(pid_t pid, const char* command) {
  std::string comm = ReadProc(pid, "comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  std::istringstream fields = StatFields(pid);
  std::string state;
  fields >> state;
  return comm == command && state == "S";
}

}  // namespace velquora::bench
