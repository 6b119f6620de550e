// What /proc tells of another process, and a terminal made to stall: for
// tests that provoke a program waiting on a terminal or a device.
#pragma once

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace velquora::e2e {

// Whether the process sits in write(2), from the system call /proc shows;
// nullopt when the kernel does not tell us (another user's process, say).
inline std::optional<bool> InWrite(int pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  if (!(syscall >> number)) return std::nullopt;
  return number == SYS_write;
}

// Whether the process holds `path` open, from its /proc/PID/fd.
inline bool HasOpen(int pid, const std::string& path) {
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* fds = opendir(folder.c_str());
  if (!fds) return false;
  bool found = false;
  while (dirent* entry = readdir(fds)) {
    char target[PATH_MAX];
    const std::string link = folder + "/" + entry->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof target);
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == path) found = true;
  }
  closedir(fds);
  return found;
}

// Fills a terminal's output through `fd` (non-blocking, a description of the
// test's own), so that the next write of anyone to that terminal waits. The
// kernel moves written bytes on in the background, freeing room: fill until
// nothing more has fitted for a while.
inline void FillOutput(int fd) {
  const std::string block(1024, 'x');
  for (int quiet = 0; quiet < 5;) {
    if (write(fd, block.data(), block.size()) > 0) {
      quiet = 0;
    } else {
      ++quiet;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

}  // namespace velquora::e2e
