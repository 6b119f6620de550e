#include "platform/child_group.h"

#include <signal.h>

#include <atomic>
#include <cerrno>

namespace velquora {
namespace {

// A signal flag in all but name: the handler reads it, nothing else.
std::atomic<pid_t> g_child_group{-1};
static_assert(std::atomic<pid_t>::is_always_lock_free, "signal handlers need lock-free atomics");

}  // namespace

void PublishChildGroup(pid_t group) noexcept {
  g_child_group.store(group > 0 ? group : -1);
}

void StopChildGroup() noexcept {
  const pid_t group = g_child_group.load();
  if (group <= 0) return;
  const int saved_errno = errno;
  kill(-group, SIGTERM);
  kill(-group, SIGCONT);
  errno = saved_errno;
}

}  // namespace velquora
