// The machine's processes as /proc shows them, for tests that must know
// whether anything a command started is still running.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The command name may hold blanks: the fields after it follow the last ')'.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    ProcessInfo process;
    process.pid = std::stoi(name);
    rest >> process.state >> process.parent >> process.group;
    all.push_back(process);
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
