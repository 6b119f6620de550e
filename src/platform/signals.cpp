#include "platform/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace velquora {
namespace {

// The only mutable globals of the program: what the handlers must reach.
struct RestoreBuffer {
  char bytes[SignalHandlers::kMaxRestoreBytes];
  std::size_t size;
};

std::atomic<bool> g_installed{false};
std::atomic<bool> g_break{false};
std::atomic<bool> g_resized{false};
std::atomic<bool> g_continued{false};
int g_wake_read = -1;
int g_wake_write = -1;
int g_out_fd = -1;
int g_tty_fd = -1;
termios g_saved{};
// Two buffers, so that a handler never sees one half rewritten: the inactive
// one is filled, then published by switching the index.
RestoreBuffer g_restore[2];
std::atomic<int> g_active_restore{-1};

constexpr int kWakeSignals[] = {SIGINT, SIGWINCH, SIGCONT};
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Ignored: a printer whose reader went away is an EPIPE, and a printer file
// past the size limit an EFBIG, both reported as printer failures rather
// than deaths that would leave the terminal raw.
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};
constexpr int kAllSignals[] = {SIGINT, SIGWINCH, SIGCONT, SIGTERM, SIGHUP,  SIGSEGV, SIGBUS,
                               SIGFPE, SIGILL,   SIGABRT, SIGPIPE, SIGXFSZ, SIGTSTP};
struct sigaction g_previous[std::size(kAllSignals)];

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "signal handlers need lock-free atomics");

void OnWakeSignal(int sig) {
  const int saved_errno = errno;
  if (sig == SIGINT) g_break.store(true);
  if (sig == SIGWINCH) g_resized.store(true);
  if (sig == SIGCONT) g_continued.store(true);
  const char byte = 0;
  // The pipe is non-blocking: when it is full the waiter is awake already.
  [[maybe_unused]] const ssize_t ignored = write(g_wake_write, &byte, 1);
  errno = saved_errno;
}

void WriteAllSignalSafe(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone or stuck: nothing more to do
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe calls only: write, tcsetattr, sigaction, sigprocmask, raise.
void RestoreTerminal() {
  const int active = g_active_restore.load();
  if (active >= 0) {
    // CAN first: a frame cut short may have left an escape sequence open.
    WriteAllSignalSafe(g_out_fd, "\x18", 1);
    WriteAllSignalSafe(g_out_fd, g_restore[active].bytes, g_restore[active].size);
  }
  // TCSANOW: draining could block for ever on a terminal that stopped reading.
  tcsetattr(g_tty_fd, TCSANOW, &g_saved);
}

// A stop request (kill -TSTP; Ctrl+Z is a key in raw mode) leaves the shell a
// usable terminal; SIGCONT then brings raw mode and the screen back.
void OnSuspendSignal(int) {
  const int saved_errno = errno;
  RestoreTerminal();
  raise(SIGSTOP);
  errno = saved_errno;
}

void OnFatalSignal(int sig) {
  RestoreTerminal();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(sig);
}

void Install(int sig, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  // A fatal signal must not run while a wake handler is half done, nor the reverse.
  for (int other : kWakeSignals)
    sigaddset(&action.sa_mask, other);
  for (int other : kFatalSignals)
    sigaddset(&action.sa_mask, other);
  sigaction(sig, &action, previous);
}

bool Contains(const int* first, const int* last, int sig) {
  for (; first != last; ++first) {
    if (*first == sig) return true;
  }
  return false;
}

}  // namespace

SignalHandlers::SignalHandlers(int out_fd, int tty_fd, const termios& saved) {
  if (g_installed.exchange(true)) {
    throw std::logic_error("signal handlers installed twice");
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_installed.store(false);
    throw std::system_error(errno, std::generic_category(), "pipe2");
  }
  g_wake_read = fds[0];
  g_wake_write = fds[1];
  g_out_fd = out_fd;
  g_tty_fd = tty_fd;
  g_saved = saved;
  g_active_restore.store(-1);
  g_break.store(false);
  g_resized.store(false);
  g_continued.store(false);
  for (std::size_t i = 0; i < std::size(kAllSignals); ++i) {
    const int sig = kAllSignals[i];
    if (Contains(std::begin(kIgnoredSignals), std::end(kIgnoredSignals), sig)) {
      Install(sig, SIG_IGN, 0, &g_previous[i]);
    } else if (sig == SIGTSTP) {
      Install(sig, OnSuspendSignal, SA_RESTART, &g_previous[i]);
    } else if (Contains(std::begin(kWakeSignals), std::end(kWakeSignals), sig)) {
      Install(sig, OnWakeSignal, SA_RESTART, &g_previous[i]);
    } else {
      // Reset on entry: a crash inside the handler then ends the process.
      Install(sig, OnFatalSignal, SA_RESETHAND, &g_previous[i]);
    }
  }
}

SignalHandlers::~SignalHandlers() {
  for (std::size_t i = 0; i < std::size(kAllSignals); ++i) {
    sigaction(kAllSignals[i], &g_previous[i], nullptr);
  }
  g_active_restore.store(-1);
  close(g_wake_read);
  close(g_wake_write);
  g_wake_read = g_wake_write = -1;
  g_installed.store(false);
}

int SignalHandlers::wake_fd() const {
  return g_wake_read;
}

void SignalHandlers::DrainWake() {
  char drain[64];
  while (read(g_wake_read, drain, sizeof drain) > 0) {
  }
}

SignalEvents SignalHandlers::TakeEvents() {
  return {.resized = g_resized.exchange(false), .continued = g_continued.exchange(false)};
}

void SignalHandlers::SetRestoreBytes(std::string_view bytes) {
  const int next = g_active_restore.load() == 0 ? 1 : 0;
  const std::size_t size = std::min(bytes.size(), kMaxRestoreBytes);
  std::memcpy(g_restore[next].bytes, bytes.data(), size);
  g_restore[next].size = size;
  g_active_restore.store(next);
}

bool SignalHandlers::BreakRequested() const {
  return g_break.load();
}
void SignalHandlers::ClearBreak() {
  g_break.store(false);
}

void SignalHandlers::RequestBreak() {
  g_break.store(true);
  OnWakeSignal(0);
}

}  // namespace velquora
