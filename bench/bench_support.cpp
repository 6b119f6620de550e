/*
 * Runs a program under a separate timer process and brings its figures back over a pipe, apart
 * from the program's own output. A run that gives no full set of figures comes back with status -1
 * instead of an exception. The rest frames a benchmark: options are matched to setters by name,
 * and the measuring callback gets a scratch folder and reports failure by throwing.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>

#include "support/exec_args.h"

namespace velquora::bench {

Timing TimeRun(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
               const std::string& err, int input_fd) {
  // The program is started by the small timer, which says what it took on
  // a pipe of its own (see time_child.c).
  int said[2];
  if (pipe2(said, O_CLOEXEC) != 0) return {};
  // The "3" must match the descriptor that said[1] is copied to below.
  std::vector<std::string> timed = {VELQUORA_TIME_CHILD, "3"};
  timed.insert(timed.end(), argv.begin(), argv.end());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, input_fd, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, said[1], 3);
  std::vector<char*> args = support::ExecVector(timed);
  // The child gets these two variables alone, none of the caller's.
  char* env[] = {const_cast<char*>("LANG=C.UTF-8"), const_cast<char*>("PATH=/usr/bin:/bin"),
                 nullptr};
  Timing timing;
  pid_t pid = 0;
  const bool started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env) == 0;
  // While this copy of the write end stays open, the read loop below would never see the end.
  close(said[1]);
  if (input_fd >= 0) close(input_fd);  // the child's alone now: its writer sees it end
  if (started) {
    std::string text;
    char piece[256];
    for (ssize_t got; (got = read(said[0], piece, sizeof piece)) > 0;)
      text.append(piece, static_cast<std::size_t>(got));
    int status = 0;
    waitpid(pid, &status, 0);
    // Four fields in this order: "1.5 1.2 2048 0" gives 1.5 s wall, 1.2 s CPU, 2048 KiB and status
    // 0. Fewer may already have filled some fields, so the status marks them as void.
    if (std::sscanf(text.c_str(), "%lf %lf %ld %d", &timing.seconds, &timing.cpu_seconds,
                    &timing.peak_kib, &timing.status) != 4) {
      timing.status = -1;
    }
  }
  close(said[0]);
  posix_spawn_file_actions_destroy(&actions);
  return timing;
}

void ReadBenchOptions(int argc, char** argv, const std::vector<OptionSetter>& setters,
                      const std::function<void()>& quick, const char* usage) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--quick") {
      quick();
      continue;
    }
    const auto setter = std::find_if(setters.begin(), setters.end(),
                                     [&](const auto& entry) { return entry.first == argv[i]; });
    // A known option as the last word has no value, so it ends here too.
    if (setter == setters.end() || i + 1 >= argc) {
      std::fprintf(stderr, "usage: %s\n", usage);
      std::exit(2);
    }
    setter->second(argv[++i]);
  }
}

int MeasureInFolder(const char* program,
                    const std::function<void(const std::string& folder)>& measure) {
  std::string folder = std::string("/tmp/") + program + "-XXXXXX";
  // mkdtemp replaces the X's in place, so folder then holds the real name.
  if (mkdtemp(folder.data()) == nullptr) {
    std::fprintf(stderr, "%s: mkdtemp: %s\n", program, std::strerror(errno));
    return 1;
  }
  int status = 0;
  try {
    measure(folder);
    std::printf("all figures measured\n");
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s: %s\n", program, failure.what());
    status = 1;
  }
  // Reached after a caught failure too, so partial files go as well.
  std::filesystem::remove_all(folder);
  return status;
}

}  // namespace velquora::bench
