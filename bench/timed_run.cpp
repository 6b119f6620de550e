/*
 * Runs a program through a separate timer process and turns the one line it reports into a Timing.
 * Spawn actions set up the files and the report descriptor; the report is read to its end, then
 * the timer is reaped and the text parsed. A failed pipe, spawn or parse gives status -1.
 */
#include "timed_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "support/exec_args.h"

namespace velquora::bench {

Timing TimeRun(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
               const std::string& err, int input_fd) {
  // The program is started by the small timer, which says what it took on
  // a pipe of its own (see time_child.c).
  int said[2];
  if (pipe2(said, O_CLOEXEC) != 0) return {};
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
  // The copy on 3, the number passed to the timer above, lacks the close-on-exec flag of the
  // pipe's own ends, so it survives the exec.
  posix_spawn_file_actions_adddup2(&actions, said[1], 3);
  std::vector<char*> args = support::ExecVector(timed);
  char* env[] = {const_cast<char*>("LANG=C.UTF-8"), const_cast<char*>("PATH=/usr/bin:/bin"),
                 nullptr};
  Timing timing;
  pid_t pid = 0;
  const bool started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env) == 0;
  // Must come before the read loop: while this write end is open, read would never report the end.
  close(said[1]);
  if (input_fd >= 0) close(input_fd);  // the child's alone now: its writer sees it end
  if (started) {
    std::string text;
    char piece[256];
    for (ssize_t got; (got = read(said[0], piece, sizeof piece)) > 0;)
      text.append(piece, static_cast<std::size_t>(got));
    int status = 0;
    waitpid(pid, &status, 0);
    // "1.500000 1.200000 2048 139" fills all four fields, 139 being 128 + signal 11; a shorter
    // report sets only the status to -1.
    if (std::sscanf(text.c_str(), "%lf %lf %ld %d", &timing.seconds, &timing.cpu_seconds,
                    &timing.peak_kib, &timing.status) != 4) {
      timing.status = -1;
    }
  }
  close(said[0]);
  posix_spawn_file_actions_destroy(&actions);
  return timing;
}

}  // namespace velquora::bench
