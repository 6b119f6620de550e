/*
 * Holds one process group's id in an atomic, so that a signal handler can stop that group before
 * the process itself dies. PublishChildGroup stores the id; the handler that
 * StopChildGroupOnSignals installs loads it, signals the group and ends in DieOfSignal, which does
 * not return.
 */
#include "platform/child_group.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

namespace velquora {
namespace {

// A signal flag in all but name: the handler reads it, nothing else.
std::atomic<pid_t> g_child_group{-1};
static_assert(std::atomic<pid_t>::is_always_lock_free, "signal handlers need lock-free atomics");

// Async-signal-safe calls only.
void StopChildGroupAndDie(int sig) {
  StopChildGroup();
  DieOfSignal(sig);
}

}  // namespace

void InitOwnGroupSpawn(posix_spawnattr_t& attributes) noexcept {
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Group 0 makes the child lead a new group whose id is its own pid.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
}

void DieOfSignal(int sig) noexcept {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  // Without the default action, raise() would only come back to a handler.
  if (sigaction(sig, &default_action, nullptr) != 0) _exit(128 + sig);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  // A signal is normally blocked while its handler runs; left so, raise() would only make it
  // pending and the process would exit with a status instead.
  pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(sig);
  _exit(128 + sig);  // not reached for the signals whose default action ends the process
}

void PublishChildGroup(pid_t group) noexcept {
  g_child_group.store(group > 0 ? group : -1);
}

void StopChildGroup() noexcept {
  const pid_t group = g_child_group.load();
  // Zero would address the caller's own group, so kill gets nothing but a positive id, negated.
  if (group <= 0) return;
  const int saved_errno = errno;
  kill(-group, SIGTERM);
  kill(-group, SIGCONT);
  errno = saved_errno;
}

StopChildGroupOnSignals::StopChildGroupOnSignals(const std::vector<int>& signals) {
  struct sigaction stop {};
  stop.sa_handler = StopChildGroupAndDie;
  sigemptyset(&stop.sa_mask);
  for (const int sig : signals) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    // Recorded once the handler is in, so the destructor resets just these; each was at SIG_DFL
    // before.
    if (sigaction(sig, &stop, nullptr) == 0) changed_.push_back(sig);
  }
}

StopChildGroupOnSignals::~StopChildGroupOnSignals() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (const int sig : changed_)
    sigaction(sig, &default_action, nullptr);
}

}  // namespace velquora
