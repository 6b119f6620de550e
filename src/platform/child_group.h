// The process group of the printer command, published for the fatal-signal
// path: a program that dies of a signal stops the command first, so that
// nothing it started outlives it. (The command has a group of its own, so no
// terminal signal reaches it, and it is no child of anyone else's.)
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <vector>

namespace velquora {

// Called once the command runs, and with -1 once it is reaped and its group
// gone. Only one command runs at a time.
void PublishChildGroup(pid_t group) noexcept;

// SIGTERM (and SIGCONT, should it be stopped) to the published group, if
// any. Async-signal-safe: for the fatal-signal handler.
void StopChildGroup() noexcept;

// Ends the process by `sig` as its default action would, whatever its
// disposition and mask were. Async-signal-safe: handlers end with it too.
[[noreturn]] void DieOfSignal(int sig) noexcept;

// Spawn attributes, initialised, for a child in a process group of its own
// (so that no terminal signal reaches it) with every signal's default
// disposition and an empty mask, whatever the program's own are; the
// caller destroys them.
void InitOwnGroupSpawn(posix_spawnattr_t& attributes) noexcept;

}  // namespace velquora

namespace velquora {

// While it lives, each of `signals` whose handling is the default stops the
// published group before the process dies of it: for the end, once the
// terminal's own handlers are gone and the program waits for the command.
// A signal whose handling is not the default (ignored by whoever started the
// program, say) is left alone.
class StopChildGroupOnSignals {
 public:
  explicit StopChildGroupOnSignals(const std::vector<int>& signals);
  ~StopChildGroupOnSignals();
  StopChildGroupOnSignals(const StopChildGroupOnSignals&) = delete;
  StopChildGroupOnSignals& operator=(const StopChildGroupOnSignals&) = delete;

 private:
  std::vector<int> changed_;
};

}  // namespace velquora
