#include "platform/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "frontend/console/program_exit.h"
#include "platform/clock.h"
#include "platform/descriptor_io.h"
#include "platform/terminal_wait.h"

namespace velquora {

// Raw mode: every key reaches the program as bytes (Ctrl+C, Ctrl+Z, Ctrl+S,
// Ctrl+Q, Ctrl+V, Ctrl+\ are keys), nothing is echoed, reads return a byte
// at a time. OPOST is cleared too: the bytes the renderer computes are then
// exactly what the terminal receives, whatever output translations (ONLCR,
// OCRNL, tab expansion) the user has set; the renderer writes CR LF itself.
bool Terminal::ModeGuard::EnterRaw() {
  termios raw = saved_;
  raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK | BRKINT);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~CSIZE) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Never TCSAFLUSH: it would throw away keys typed ahead.
  for (;;) {
    if (tcsetattr(fd_, TCSANOW, &raw) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Without raw mode the line editor cannot work (keys would be echoed and
// Ctrl+C would kill): refuse to start rather than run half-broken.
Terminal::ModeGuard::ModeGuard(int fd, const termios& saved) : fd_(fd), saved_(saved) {
  if (!EnterRaw()) {
    throw std::system_error(errno, std::generic_category(), "cannot put the terminal in raw mode");
  }
}

Terminal::ModeGuard::~ModeGuard() {
  while (tcsetattr(fd_, TCSANOW, &saved_) != 0 && errno == EINTR) {
  }
}

namespace {

constexpr const char* kNeedsTerminal = "needs a terminal";

// Both are terminals, and `saved` the input's settings. The settings are
// read once: isatty is that same request.
bool BothTerminals(int in_fd, int out_fd, termios& saved) {
  return tcgetattr(in_fd, &saved) == 0 && isatty(out_fd);
}

}  // namespace

Result<std::unique_ptr<Terminal>> Terminal::Open() {
  // No terminal at all says so first, whatever TERM says.
  termios saved{};
  if (!BothTerminals(STDIN_FILENO, STDOUT_FILENO, saved)) return Refusal{kNeedsTerminal};
  const char* term = std::getenv("TERM");
  Result<TerminalType> type = LoadTerminalType(term ? term : "");
  if (!type) return type.refusal();
  return Start(STDIN_FILENO, STDOUT_FILENO, saved, std::move(type).value());
}

Result<std::unique_ptr<Terminal>> Terminal::OpenOn(int in_fd, int out_fd, TerminalType type) {
  termios saved{};
  if (!BothTerminals(in_fd, out_fd, saved)) return Refusal{kNeedsTerminal};
  return Start(in_fd, out_fd, saved, std::move(type));
}

Result<std::unique_ptr<Terminal>> Terminal::Start(int in_fd, int out_fd, const termios& saved,
                                                  TerminalType type) {
  // The settings the terminal refuses (raw mode) stop the set-up inside the
  // constructor, which cannot return a refusal; they end here as one.
  try {
    return std::unique_ptr<Terminal>(new Terminal(in_fd, out_fd, saved, std::move(type)));
  } catch (const std::exception& failure) {
    return Refusal{failure.what()};
  }
}

Terminal::Terminal(int in_fd, int out_fd, const termios& saved, TerminalType type)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      type_(std::move(type)),
      signals_(out_fd, in_fd, saved),
      modes_(in_fd, saved),
      renderer_(type_.render) {
  ReadSize();
}

Terminal::~Terminal() {
  renderer_.AppendRestore(pending_);
  WriteAll(out_fd_, pending_);
  pending_.clear();
  // modes_ then restores the settings, signals_ the dispositions.
}

void Terminal::ReadSize() {
  winsize size{};
  // A terminal that cannot tell (or says 0) is taken to be big enough.
  if (ioctl(out_fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    rows_ = kLastRow;
    cols_ = kLastCol;
    return;
  }
  rows_ = Row{size.ws_row};
  cols_ = Col{size.ws_col};
}

bool Terminal::LargeEnough() const {
  return rows_ >= kMinTerminalRows && cols_ >= kMinTerminalCols;
}

void Terminal::Present(const Screen& screen, CursorStyle cursor) {
  screen_ = &screen;
  cursor_ = cursor;
  // A resize noticed while the program computed: draw for the new size now.
  ApplySignals();
  Draw();
  Flush();
}

// Renders the last screen into the pending output, or, while the terminal is
// too small, the notice once; the program's state is untouched either way.
void Terminal::Draw() {
  if (LargeEnough()) {
    if (screen_) renderer_.Render(*screen_, cursor_, rows_, pending_);
    notice_shown_ = false;
  } else if (!notice_shown_) {
    renderer_.RenderNotice(rows_, cols_, pending_);
    notice_shown_ = true;
  }
  UpdateRestoreBytes();
}

// The emergency restore's copy, built again only when it would differ: most
// frames (a typed key's echo) leave it as it was.
void Terminal::UpdateRestoreBytes() {
  const Renderer::RestoreKey key = renderer_.KeyOfRestore();
  if (restore_key_ && *restore_key_ == key) return;
  restore_key_ = key;
  std::string restore;
  renderer_.AppendRestore(restore);
  signals_.SetRestoreBytes(restore);
}

void Terminal::Bell() {
  pending_ += '\a';
}

void Terminal::Flush() {
  if (pending_.empty()) return;
  const bool sent = WriteAll(out_fd_, pending_);
  pending_.clear();
  if (!sent) Gone();
}

Millis Terminal::Now() {
  return SteadyNow();
}

void Terminal::DiscardTypeAhead() {
  tcflush(in_fd_, TCIFLUSH);
}

[[noreturn]] void Terminal::Gone() {
  // A hang-up whether or not SIGHUP ever arrives; main dies of it.
  throw ProgramExit{.status = 1, .signal = SIGHUP, .note = ""};
}

Millis Terminal::Wait(std::optional<Millis> deadline, std::string& bytes) {
  Flush();
  for (;;) {
    if (signals_.BreakRequested()) return Now();
    const PollResult result = Poll(deadline);
    const Millis now = Now();
    switch (NextWaitStep(result, deadline, now)) {
      case WaitStep::kPollAgain: break;
      case WaitStep::kSignals: TakeSignals(); break;
      case WaitStep::kHangUp: Gone();
      case WaitStep::kRead:
        if (ReadAvailable(bytes)) return Now();
        break;
      case WaitStep::kTimedOut: return now;
    }
  }
}

PollResult Terminal::Poll(std::optional<Millis> deadline) {
  const int timeout = PollTimeout(deadline, Now());
  // Only a wait that may block needs a signal to wake it. The first such
  // wait comes after the first frame is out (a look at what has arrived
  // comes before it), so what it needs never holds the title back.
  if (timeout != 0) signals_.OpenDescriptors();
  // Until then the wake descriptor is -1, which poll passes over.
  pollfd fds[2] = {{.fd = in_fd_, .events = POLLIN, .revents = 0},
                   {.fd = signals_.wake_fd(), .events = POLLIN, .revents = 0}};
  const int ready = poll(fds, 2, timeout);
  if (ready < 0 && errno != EINTR) {
    throw std::system_error(errno, std::generic_category(), "poll");
  }
  return {.ready = ready < 0 ? -1 : ready, .input = fds[0].revents, .wake = fds[1].revents};
}

// A resize or a return from the shell is drawn at once, without waiting for
// the program's next frame.
void Terminal::TakeSignals() {
  signals_.DrainWake();
  if (!ApplySignals()) return;
  Draw();
  Flush();
}

// One read of what poll said is there; false when nothing came after all.
bool Terminal::ReadAvailable(std::string& bytes) {
  char buffer[4096];
  const ssize_t n = read(in_fd_, buffer, sizeof buffer);
  if (n > 0) {
    bytes.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return false;
  Gone();  // end of file or EIO: the terminal went away
}

// SIGCONT: the shell has put its own settings back, so raw mode comes first;
// then, as after SIGWINCH, the size is checked and the next frame drawn whole.
// Returns whether there was anything to do.
bool Terminal::ApplySignals() {
  const SignalEvents events = signals_.TakeEvents();
  if (!events.resized && !events.continued) return false;
  // Raw mode refused after a stop: the terminal is no longer ours (hung up).
  if (events.continued && !modes_.EnterRaw()) Gone();
  ReadSize();
  renderer_.Invalidate();
  notice_shown_ = false;
  return true;
}

}  // namespace velquora
