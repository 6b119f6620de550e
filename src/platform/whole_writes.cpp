#include "platform/whole_writes.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>

namespace velquora {
namespace {

// The signals sent from outside whose default ends the process. The crash
// signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) are
// not held: they come from the instruction that raised them, which would
// only raise them again.
constexpr int kSentFatalSignals[] = {SIGHUP,  SIGINT,    SIGQUIT,   SIGTERM, SIGUSR1,
                                     SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU,
                                     SIGPWR,  SIGSTKFLT, SIGIO};

// The writes in progress (the low bits) and the first fatal signal held,
// waiting for them to end (the bits from kHeldShift up; none: 0). One word,
// so that a handler and a writer on any threads agree on it without a lock.
std::atomic<unsigned> hold_state{0};
constexpr unsigned kHeldShift = 8;
constexpr unsigned kWritesMask = (1u << kHeldShift) - 1;
static_assert(std::atomic<unsigned>::is_always_lock_free, "the handler needs a lock-free word");

// Whether SIGALRM is the handler's, and so may end a wait that takes too
// long.
std::atomic<bool> alarm_handled{false};

int HeldSignal(unsigned state) {
  return static_cast<int>(state >> kHeldShift);
}

// Dies of `signal` as its default has it (async-signal-safe).
[[noreturn]] void DieOf(int signal) noexcept {
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  sigaction(signal, &by_default, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);  // not reached: the default of each ends the process
}

// The signal is held first in every case, so that a write that would start
// after it does not; it then acts at once unless a write is in progress, and
// a timer bounds the wait for one. One already held acts at once.
void OnFatalSignal(int signal) {
  const int saved_errno = errno;
  unsigned state = hold_state.load();
  do {
    if (HeldSignal(state) != 0) DieOf(HeldSignal(state));
  } while (!hold_state.compare_exchange_weak(state, state | static_cast<unsigned>(signal)
                                                                << kHeldShift));
  if ((state & kWritesMask) == 0) DieOf(signal);
  if (alarm_handled.load()) alarm(FatalSignalsWaitForWrites::kLongestWaitSeconds);
  errno = saved_errno;
}

}  // namespace

FatalSignalsWaitForWrites::FatalSignalsWaitForWrites() noexcept {
  static_assert(std::size(kSentFatalSignals) == kSignals);
  struct sigaction held {};
  held.sa_handler = OnFatalSignal;
  // Interrupted reads and waits go on; the others are held off while one is
  // handled.
  held.sa_flags = SA_RESTART;
  sigemptyset(&held.sa_mask);
  for (const int signal : kSentFatalSignals)
    sigaddset(&held.sa_mask, signal);
  for (std::size_t k = 0; k < kSignals; ++k) {
    const int signal = kSentFatalSignals[k];
    if (sigaction(signal, nullptr, &before_[k]) != 0 || before_[k].sa_handler != SIG_DFL ||
        (before_[k].sa_flags & SA_SIGINFO) != 0) {
      continue;
    }
    installed_[k] = sigaction(signal, &held, nullptr) == 0;
    if (installed_[k] && signal == SIGALRM) alarm_handled.store(true);
  }
}

FatalSignalsWaitForWrites::~FatalSignalsWaitForWrites() {
  alarm_handled.store(false);
  for (std::size_t k = 0; k < kSignals; ++k) {
    if (installed_[k]) sigaction(kSentFatalSignals[k], &before_[k], nullptr);
  }
}

WholeWrite::WholeWrite() noexcept {
  const unsigned before = hold_state.fetch_add(1);
  if (HeldSignal(before) != 0) DieOf(HeldSignal(before));
}

WholeWrite::~WholeWrite() {
  const unsigned before = hold_state.fetch_sub(1);
  if ((before & kWritesMask) == 1 && HeldSignal(before) != 0) DieOf(HeldSignal(before));
}

}  // namespace velquora
