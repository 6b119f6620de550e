#include "platform/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/child_group.h"
#include "platform/stderr_lines.h"

namespace velquora {

// As large as the longest restore given so far: a terminal's keypad string
// may be of any length, and a restore cut short could leave a string open
// that swallows everything the shell writes after it. It grows outside the
// handlers only, and only while it is not the one they would read.
struct RestoreBuffer {
  std::unique_ptr<char[]> bytes;
  std::size_t capacity = 0;
  std::size_t size = 0;
};

// Everything the handlers reach. Only async-signal-safe operations touch it
// from a handler: lock-free atomics, and plain fields written before the
// handlers are installed.
struct SignalState {
  std::atomic<bool> break_requested{false};
  std::atomic<bool> resized{false};
  std::atomic<bool> continued{false};
  std::atomic<bool> restoring{false};  // an emergency restore has begun

  // Opened at the first wait, after the handlers are in place (-1 before).
  int wake_read = -1;
  std::atomic<int> wake_write{-1};
  // The terminal through a description of our own, non-blocking.
  std::atomic<int> restore_out{-1};
  int tty_fd = -1;      // where the settings go back
  int shared_out = -1;  // the terminal's output, shared with the shell
  // The shared output's flags while the restore borrows it as non-blocking
  // (no description of our own could be opened); -1 otherwise.
  std::atomic<int> borrowed_flags{-1};
  termios saved{};

  // Two buffers, so that a handler never sees one half rewritten: the
  // inactive one is filled, then published by switching the index.
  RestoreBuffer restore[2]{};
  std::atomic<int> active_restore{-1};

  struct sigaction previous[std::size(kSignalTable)]{};
  std::unique_ptr<char[]> alt_stack;
  stack_t previous_stack{};
};

namespace {

// What the handlers find: the state of the one SignalHandlers in existence.
std::atomic<SignalState*> g_state{nullptr};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<SignalState*>::is_always_lock_free,
              "signal handlers need lock-free atomics");

constexpr char kCancel = '\x18';  // CAN: ends an escape sequence a frame left open
constexpr std::size_t kAltStackSize = std::size_t{64} * 1024;

SignalAction ActionOf(int sig) {
  const auto* rule = std::ranges::find(kSignalTable, sig, &SignalRule::signal);
  return rule == std::end(kSignalTable) ? SignalAction::kIgnore : rule->action;
}

void Wake(const SignalState& state) {
  const char byte = 0;
  // The pipe is non-blocking: when it is full the waiter is awake already.
  [[maybe_unused]] const ssize_t ignored = write(state.wake_write, &byte, 1);
}

void OnWakeSignal(int sig) {
  const int saved_errno = errno;
  if (SignalState* state = g_state.load()) {
    switch (ActionOf(sig)) {
      case SignalAction::kBreak: state->break_requested.store(true); break;
      case SignalAction::kResize: state->resized.store(true); break;
      case SignalAction::kContinue: state->continued.store(true); break;
      default: break;
    }
    Wake(*state);
  }
  errno = saved_errno;
}

long MillisUntil(const timespec& deadline) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (deadline.tv_sec - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1'000'000;
}

// Writes on a non-blocking descriptor until everything is taken, the
// terminal fails, or the deadline passes. False unless all was written.
bool WriteWithin(int fd, const char* bytes, std::size_t size, const timespec& deadline) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    const long left = MillisUntil(deadline);
    if (left <= 0) return false;
    pollfd out{.fd = fd, .events = POLLOUT, .revents = 0};
    if (poll(&out, 1, static_cast<int>(left)) == 0) return false;
  }
  return true;
}

void PutBackBorrowedFlags(SignalState& state) {
  const int flags = state.borrowed_flags.exchange(-1);
  if (flags >= 0) fcntl(state.shared_out, F_SETFL, flags);
}

// The descriptor the restore writes to, non-blocking; -1 when there is none.
int NonBlockingOutput(SignalState& state) {
  if (state.restore_out >= 0) return state.restore_out;
  const int flags = fcntl(state.shared_out, F_GETFL);
  if (flags < 0) return -1;
  // Published before the change, so that a signal during the writes puts it back.
  state.borrowed_flags.store(flags);
  fcntl(state.shared_out, F_SETFL, flags | O_NONBLOCK);
  return state.shared_out;
}

void WriteRestoreBytes(SignalState& state) {
  const int active = state.active_restore.load();
  if (active < 0) return;  // nothing was drawn yet
  const int out = NonBlockingOutput(state);
  if (out < 0) return;
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  const long budget_ns = SignalHandlers::kRestoreWriteBudget.count() * 1'000'000;
  deadline.tv_sec += (deadline.tv_nsec + budget_ns) / 1'000'000'000;
  deadline.tv_nsec = (deadline.tv_nsec + budget_ns) % 1'000'000'000;
  const RestoreBuffer& restore = state.restore[active];
  if (WriteWithin(out, &kCancel, 1, deadline)) {
    WriteWithin(out, restore.bytes.get(), restore.size, deadline);
  }
  PutBackBorrowedFlags(state);
}

// Async-signal-safe calls only. The settings go back first: they never
// block (TCSANOW does not wait for the output to drain), and a second signal
// may end the process any moment after. A restore that finds another one
// under way (a signal during the writes) leaves the writes to nobody.
void EmergencyRestore(SignalState& state) {
  tcsetattr(state.tty_fd, TCSANOW, &state.saved);
  if (state.restoring.exchange(true)) {
    PutBackBorrowedFlags(state);
    return;
  }
  WriteRestoreBytes(state);
}

// A stop request (kill -TSTP; Ctrl+Z is a key in raw mode) leaves the shell a
// usable terminal; SIGCONT then brings raw mode and the screen back.
void OnSuspendSignal(int) {
  const int saved_errno = errno;
  SignalState* state = g_state.load();
  if (state) EmergencyRestore(*state);
  raise(SIGSTOP);
  if (state) state->restoring.store(false);
  errno = saved_errno;
}

// The printer command is asked to stop first: it takes one system call, and
// the restore may be cut short by another signal. What of it ignores that
// is killed once the terminal is back.
void OnFatalSignal(int sig) {
  StopChildGroup();
  if (SignalState* state = g_state.load()) EmergencyRestore(*state);
  EndChildGroup();
  DieOfSignal(sig);
}

// The disposition for one action. Every handler runs on the alternate stack.
// A fatal handler may be interrupted by any fatal signal, its own included
// (SA_NODEFER): that one then finds the restore under way and ends the
// process at once. Neither a stop nor the SIGTTOU of a background tcsetattr
// may halt a restore half done.
struct sigaction DispositionFor(SignalAction action) {
  struct sigaction disposition {};
  sigemptyset(&disposition.sa_mask);
  switch (action) {
    case SignalAction::kBreak:
    case SignalAction::kResize:
    case SignalAction::kContinue:
      disposition.sa_handler = OnWakeSignal;
      disposition.sa_flags = SA_RESTART | SA_ONSTACK;
      break;
    case SignalAction::kSuspend:
      disposition.sa_handler = OnSuspendSignal;
      disposition.sa_flags = SA_RESTART | SA_ONSTACK;
      sigaddset(&disposition.sa_mask, SIGTTOU);
      break;
    case SignalAction::kFatal:
      disposition.sa_handler = OnFatalSignal;
      disposition.sa_flags = SA_NODEFER | SA_ONSTACK;
      sigaddset(&disposition.sa_mask, SIGTSTP);
      sigaddset(&disposition.sa_mask, SIGTTOU);
      break;
    case SignalAction::kIgnore: disposition.sa_handler = SIG_IGN; break;
  }
  return disposition;
}

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void OpenWakePipe(SignalState& state) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) ThrowErrno("pipe2");
  state.wake_read = fds[0];
  state.wake_write.store(fds[1]);
}

// A second open of the terminal behind `fd`, so that its writes can be
// non-blocking without changing the description the shell shares with us.
// -1 when it cannot be opened (no /proc, or a terminal another user owns).
int OpenOwnDescription(int fd) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int own = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (own < 0) return -1;
  struct stat mine {};
  struct stat theirs {};
  if (fstat(own, &mine) != 0 || fstat(fd, &theirs) != 0 || !S_ISCHR(mine.st_mode) ||
      mine.st_rdev != theirs.st_rdev) {
    close(own);
    return -1;
  }
  return own;
}

void InstallAltStack(SignalState& state) {
  const std::size_t size = std::max<std::size_t>(kAltStackSize, SIGSTKSZ);
  // Not cleared: its pages stay untouched, and out of the process's memory,
  // until a signal is handled on it.
  auto memory = std::make_unique_for_overwrite<char[]>(size);
  stack_t stack{};
  stack.ss_sp = memory.get();
  stack.ss_size = size;
  stack.ss_flags = 0;
  if (sigaltstack(&stack, &state.previous_stack) != 0) ThrowErrno("sigaltstack");
  state.alt_stack = std::move(memory);
}

// The alternate stack back as found and every descriptor closed.
void Release(SignalState& state) noexcept {
  if (state.alt_stack && sigaltstack(&state.previous_stack, nullptr) != 0) {
    // Still in use by the kernel: keeping the memory is the safe choice.
    static_cast<void>(state.alt_stack.release());
    WriteErrorLine("cannot restore the alternate signal stack");
  }
  for (const int fd : {state.wake_read, state.wake_write.load(), state.restore_out.load()}) {
    if (fd >= 0) close(fd);
  }
  state.wake_read = state.wake_write = state.restore_out = -1;
}

}  // namespace

SignalHandlers::SignalHandlers(int out_fd, int tty_fd, const termios& saved)
    : state_(std::make_unique<SignalState>()) {
  state_->tty_fd = tty_fd;
  state_->shared_out = out_fd;
  state_->saved = saved;
  SignalState* none = nullptr;
  if (!g_state.compare_exchange_strong(none, state_.get())) {
    throw std::logic_error("signal handlers installed twice");
  }
  try {
    InstallAltStack(*state_);
    Install();
  } catch (...) {
    Release(*state_);
    g_state.store(nullptr);
    throw;
  }
}

SignalHandlers::~SignalHandlers() {
  Uninstall(std::size(kSignalTable));
  Release(*state_);
  g_state.store(nullptr);
}

// One call a signal: each action's disposition is made once.
void SignalHandlers::Install() {
  struct sigaction dispositions[kSignalActions];
  for (std::size_t action = 0; action < kSignalActions; ++action)
    dispositions[action] = DispositionFor(static_cast<SignalAction>(action));
  for (std::size_t i = 0; i < std::size(kSignalTable); ++i) {
    const SignalRule& rule = kSignalTable[i];
    const struct sigaction& disposition = dispositions[static_cast<std::size_t>(rule.action)];
    if (sigaction(rule.signal, &disposition, &state_->previous[i]) != 0) {
      const int error = errno;
      Uninstall(i);
      errno = error;
      ThrowErrno("sigaction(" + std::string(sigabbrev_np(rule.signal)) + ")");
    }
  }
}

// Puts back the dispositions of the first `installed` signals of the table.
// They were read from these very signals, so only a broken process can fail
// here; it is reported, and the others are still put back.
void SignalHandlers::Uninstall(std::size_t installed) noexcept {
  for (std::size_t i = 0; i < installed; ++i) {
    if (sigaction(kSignalTable[i].signal, &state_->previous[i], nullptr) != 0) {
      char line[64];
      std::snprintf(line, sizeof line, "cannot restore the handling of SIG%s",
                    sigabbrev_np(kSignalTable[i].signal));
      WriteErrorLine(line);
    }
  }
}

void SignalHandlers::OpenDescriptors() {
  SignalState& state = *state_;
  if (state.wake_read >= 0) return;
  OpenWakePipe(state);
  state.restore_out.store(OpenOwnDescription(state.shared_out));
  // A signal that came before the pipe could wake nobody: its flag is set,
  // and the first wait must not sleep over it.
  if (state.break_requested.load() || state.resized.load() || state.continued.load()) Wake(state);
}

int SignalHandlers::wake_fd() const {
  return state_->wake_read;
}

void SignalHandlers::DrainWake() {
  char drain[64];
  while (read(state_->wake_read, drain, sizeof drain) > 0) {
  }
}

SignalEvents SignalHandlers::TakeEvents() {
  return {.resized = state_->resized.exchange(false),
          .continued = state_->continued.exchange(false)};
}

void SignalHandlers::SetRestoreBytes(std::string_view bytes) {
  SignalState& state = *state_;
  const int next = state.active_restore.load() == 0 ? 1 : 0;
  RestoreBuffer& buffer = state.restore[next];
  if (buffer.capacity < bytes.size()) {
    buffer.capacity = std::max(bytes.size(), kRestoreBytesReserved);
    buffer.bytes = std::make_unique<char[]>(buffer.capacity);
  }
  if (!bytes.empty()) std::memcpy(buffer.bytes.get(), bytes.data(), bytes.size());
  buffer.size = bytes.size();
  state.active_restore.store(next);
}

bool SignalHandlers::BreakRequested() const {
  return state_->break_requested.load();
}

void SignalHandlers::ClearBreak() {
  state_->break_requested.store(false);
}

}  // namespace velquora
