// The process group of the printer command, published for the fatal-signal
// path: a program that dies of a signal stops the command first, so that
// nothing it started outlives it. (The command has a group of its own, so no
// terminal signal reaches it, and it is no child of anyone else's.)
#pragma once

#include <sys/types.h>

namespace velquora {

// Called once the command runs, and with -1 once it is reaped and its group
// gone. Only one command runs at a time.
void PublishChildGroup(pid_t group) noexcept;

// SIGTERM (and SIGCONT, should it be stopped) to the published group, if
// any. Async-signal-safe: for the fatal-signal handler.
void StopChildGroup() noexcept;

}  // namespace velquora
