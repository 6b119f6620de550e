// The machine's processes as /proc shows them, for tests that must know
// whether anything a command started is still running.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/proc_stat.h"

namespace velquora::e2e {

struct ProcessInfo {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t group = 0;
  char state = 0;  // R, S, T, Z (a zombie) ...
  bool running() const { return state != 'Z' && state != 'X'; }
};

inline std::vector<ProcessInfo> Processes() {
  std::vector<ProcessInfo> all;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || name[0] < '0' || name[0] > '9') continue;
    const pid_t pid = std::stoi(name);
    const std::optional<ProcStat> stat = ReadProcStat(pid);
    if (!stat) continue;
    all.push_back({.pid = pid, .parent = stat->parent, .group = stat->group, .state = stat->state});
  }
  return all;
}

// Whether any process of the group still runs. Zombies do not count: an
// orphan's zombie may wait for ever for a container's init to reap it.
inline bool GroupRuns(pid_t group) {
  for (const ProcessInfo& process : Processes()) {
    if (process.group == group && process.running()) return true;
  }
  return false;
}

}  // namespace velquora::e2e
