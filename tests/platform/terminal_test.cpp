#include "platform/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "e2e/process_probe.h"
#include "frontend/console/program_exit.h"
#include "frontend/console/screen.h"
#include "support/wait_until.h"

namespace velquora {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

void ExpectSameSettings(const termios& before, const termios& after) {
  EXPECT_EQ(before.c_iflag, after.c_iflag);
  EXPECT_EQ(before.c_oflag, after.c_oflag);
  EXPECT_EQ(before.c_cflag, after.c_cflag);
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc), 0);
  EXPECT_EQ(cfgetispeed(&before), cfgetispeed(&after));
  EXPECT_EQ(cfgetospeed(&before), cfgetospeed(&after));
}

// A pseudo-terminal whose slave side the Terminal under test uses; the test
// plays the terminal emulator on the master side.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{.ws_row = 25, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override {
    terminal_.reset();
    if (master_ >= 0) close(master_);
    close(slave_);
  }

  void Open() {
    Result<std::unique_ptr<Terminal>> opened = Terminal::OpenOn(slave_, slave_, type_);
    ASSERT_TRUE(opened.ok()) << opened.refusal().text;
    terminal_ = std::move(opened).value();
  }

  // A terminal type with keypad-transmit strings, as xterm's entry has.
  void UseKeypadStrings() {
    type_.render.keypad_on = kKeypadOn;
    type_.render.keypad_off = kKeypadOff;
  }
  static constexpr std::string_view kKeypadOn = "\x1b[?1h\x1b=";
  static constexpr std::string_view kKeypadOff = "\x1b[?1l\x1b>";

  void Resize(Row rows, Col cols) {
    winsize size{.ws_row = static_cast<unsigned short>(rows.value()),
                 .ws_col = static_cast<unsigned short>(cols.value()),
                 .ws_xpixel = 0,
                 .ws_ypixel = 0};
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
  }

  // What the program wrote, read until `needle` appears or two seconds pass.
  std::string ReadUntil(std::string_view needle) {
    const auto deadline = Clock::now() + 2s;
    while (output_.find(needle) == std::string::npos && Clock::now() < deadline) {
      pollfd in{.fd = master_, .events = POLLIN, .revents = 0};
      if (poll(&in, 1, 20) <= 0 || !(in.revents & POLLIN)) continue;
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    return output_;
  }

  void Type(std::string_view keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  Millis In(Millis delay) { return terminal_->Now() + delay; }

  static Screen ScreenWith(std::string_view text, int row) {
    Screen screen;
    screen.MoveCursor(Row{row}, Col{1});
    for (char c : text)
      screen.PutChar(static_cast<std::uint8_t>(c));
    return screen;
  }

  int master_ = -1;
  int slave_ = -1;
  termios before_{};
  TerminalType type_;
  std::unique_ptr<Terminal> terminal_;
  std::string output_;
};

TEST_F(TerminalTest, NeedsATerminalOnBothSides) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  for (const auto& [in, out] : {std::pair{fds[0], slave_}, std::pair{slave_, fds[1]}}) {
    const Result<std::unique_ptr<Terminal>> opened = Terminal::OpenOn(in, out);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.refusal(), (Refusal{"needs a terminal"}));
  }
  close(fds[0]);
  close(fds[1]);
}

TEST_F(TerminalTest, RawModeWhileOpenAndSettingsRestoredExactly) {
  Open();
  termios raw{};
  ASSERT_EQ(tcgetattr(slave_, &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK | BRKINT), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);

  const Screen screen = ScreenWith("hello", 3);
  terminal_->Present(screen, CursorStyle::kUnderline);
  EXPECT_NE(ReadUntil("hello").find("\x1b[H\x1b[2J"), std::string::npos);
  terminal_.reset();
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  ExpectSameSettings(before_, after);
  // The screen stays; the cursor is shown, default-shaped, below row 3.
  EXPECT_NE(ReadUntil("\x1b[4H").find("\x1b[r\x1b[0m\x1b[0 q\x1b[?25h\x1b[4H"), std::string::npos);
}

// The signal table alone decides what a departed reader (SIGPIPE) and a file
// at its size limit (SIGXFSZ) do: ignored while the terminal is open, so that
// they are write errors, and as they were found once it is closed.
TEST_F(TerminalTest, SignalTableOwnsPipeAndFileSizeSignalsWhileOpen) {
  const auto disposition = [](int sig) {
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    return current.sa_handler;
  };
  for (const int sig : {SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(sigabbrev_np(sig));
    const auto found = std::signal(sig, SIG_DFL);
    Open();
    EXPECT_EQ(disposition(sig), SIG_IGN);
    terminal_.reset();
    EXPECT_EQ(disposition(sig), SIG_DFL);
    std::signal(sig, found);
  }
}

TEST_F(TerminalTest, WaitReturnsTypedBytesOrStopsAtTheDeadline) {
  Open();
  std::string bytes;
  Type("ab\r\x1b[A");
  terminal_->Wait(In(2000ms), bytes);
  // Everything typed arrives, in order, whatever the read boundaries.
  for (int i = 0; i < 10 && bytes.size() < 6; ++i)
    terminal_->Wait(In(200ms), bytes);
  EXPECT_EQ(bytes, "ab\r\x1b[A");

  bytes.clear();
  const Millis deadline = In(60ms);
  const Millis returned = terminal_->Wait(deadline, bytes);
  EXPECT_EQ(bytes, "");
  EXPECT_GE(returned, deadline);
  EXPECT_LT(returned, deadline + 500ms);

  const Millis before = terminal_->Now();
  EXPECT_LT(terminal_->Wait(before - 5ms, bytes) - before, 100ms);  // a past deadline never blocks
}

TEST_F(TerminalTest, BreakWakesTheWaitAtOnce) {
  Open();
  EXPECT_FALSE(terminal_->BreakRequested());
  std::thread breaker([] {
    std::this_thread::sleep_for(50ms);
    kill(getpid(), SIGINT);
  });
  std::string bytes;
  const Millis start = terminal_->Now();
  const Millis returned = terminal_->Wait(start + 5000ms, bytes);
  breaker.join();
  EXPECT_TRUE(terminal_->BreakRequested());
  EXPECT_LT(returned - start, 2000ms);
  terminal_->ClearBreak();
  EXPECT_FALSE(terminal_->BreakRequested());
}

TEST_F(TerminalTest, HangUpEndsTheWaitWithProgramExit) {
  Open();
  close(master_);
  master_ = -1;
  std::string bytes;
  const Millis start = terminal_->Now();
  try {
    terminal_->Wait(start + 3000ms, bytes);
    ADD_FAILURE() << "Wait returned on a terminal that is gone";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
    EXPECT_EQ(exit.signal, SIGHUP);
  }
  EXPECT_LT(terminal_->Now() - start, 1000ms);
}

TEST_F(TerminalTest, BellIsSentBeforeTheNextWait) {
  Open();
  terminal_->Bell();
  std::string bytes;
  terminal_->Wait(In(0ms), bytes);
  EXPECT_EQ(ReadUntil("\a"), "\a");
}

TEST_F(TerminalTest, DiscardTypeAheadDropsPendingKeysOnly) {
  Open();
  Type("xyz");
  int pending = 0;
  support::WaitUntil([&] { return ioctl(slave_, FIONREAD, &pending) == 0 && pending == 3; }, 2s);
  ASSERT_EQ(pending, 3);
  terminal_->DiscardTypeAhead();
  Type("k");
  std::string bytes;
  terminal_->Wait(In(2000ms), bytes);
  EXPECT_EQ(bytes, "k");
}

TEST_F(TerminalTest, TooSmallShowsANoticeThenRepaintsWhenLargeEnough) {
  Resize(Row{20}, Col{60});
  Open();
  const Screen screen = ScreenWith("Name Number 1 ", 1);
  terminal_->Present(screen, CursorStyle::kUnderline);
  const std::string notice = "velquora needs 80x24; this is 60x20";
  EXPECT_NE(ReadUntil(notice).find(notice), std::string::npos);
  EXPECT_EQ(output_.find("Name Number"), std::string::npos);

  output_.clear();
  Resize(Row{25}, Col{80});
  kill(getpid(), SIGWINCH);  // the pseudo-terminal is not ours to signal
  std::string bytes;
  terminal_->Wait(In(100ms), bytes);
  const std::string repaint = ReadUntil("Name Number 1");
  EXPECT_EQ(repaint.rfind("\x1b[0m\x1b[1;24r\x1b[H\x1b[2J", 0), 0u) << repaint;
}

TEST_F(TerminalTest, ContinueReentersRawModeAndRepaints) {
  Open();
  const Screen screen = ScreenWith("report", 5);  // drawn again after the continue
  terminal_->Present(screen, CursorStyle::kHidden);
  ReadUntil("report");
  output_.clear();
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &before_), 0);  // what a shell does on a stop
  kill(getpid(), SIGCONT);
  std::string bytes;
  terminal_->Wait(In(100ms), bytes);
  termios now{};
  ASSERT_EQ(tcgetattr(slave_, &now), 0);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(ReadUntil("report").find("\x1b[2J"), std::string::npos);
}

TEST_F(TerminalTest, KeypadModeOnFromTheFirstFrameAndOffOnTheWayOut) {
  UseKeypadStrings();
  Open();
  const Screen screen = ScreenWith("hello", 3);
  terminal_->Present(screen, CursorStyle::kUnderline);
  EXPECT_EQ(ReadUntil("hello").rfind(std::string(kKeypadOn), 0), 0u) << output_;
  output_.clear();
  terminal_.reset();
  EXPECT_NE(ReadUntil("\x1b[4H").find(std::string(kKeypadOff) + "\x1b[4H"), std::string::npos)
      << output_;
}

// A process group whose parent has gone may not change the terminal's
// settings (EIO): the program must say so and not run in cooked mode.
TEST_F(TerminalTest, RawModeRefusedIsAnErrorAtStart) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t leader = fork();
  ASSERT_GE(leader, 0);
  if (leader == 0) {
    // A session of its own, controlled by the pseudo-terminal, with the
    // leader's group in the foreground.
    if (setsid() < 0 || ioctl(slave_, TIOCSCTTY, 0) != 0) _exit(2);
    if (fork() == 0) {
      setpgid(0, 0);  // a background group
      const pid_t middle = getpid();
      if (fork() == 0) {
        while (getppid() == middle)  // orphaned once its parent is gone
          usleep(1000);
        const Result<std::unique_ptr<Terminal>> opened = Terminal::OpenOn(slave_, slave_);
        const std::string error = opened ? "" : opened.refusal().text;
        [[maybe_unused]] ssize_t ignored = write(report[1], error.data(), error.size());
        _exit(opened ? 1 : 0);
      }
      _exit(0);
    }
    close(report[1]);
    for (;;)
      pause();  // keeps the session and its terminal until the test ends it
  }
  close(report[1]);
  std::string error;
  char buffer[256];
  pollfd in{.fd = report[0], .events = POLLIN, .revents = 0};
  for (ssize_t n = 1; n > 0 && poll(&in, 1, 5000) > 0;) {
    n = read(report[0], buffer, sizeof buffer);
    if (n > 0) error.append(buffer, static_cast<std::size_t>(n));
  }
  close(report[0]);
  kill(leader, SIGKILL);
  waitpid(leader, nullptr, 0);
  EXPECT_EQ(error, "cannot put the terminal in raw mode: Input/output error");
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  ExpectSameSettings(before_, after);
}

// A child process that shows a screen and then waits for keys, so that a
// signal's default action can really end (or stop) a process.
class ChildTest : public TerminalTest {
 protected:
  enum class Then { kWaitForKeys, kOverflowTheStack };

  void StartChild(Then then = Then::kWaitForKeys) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) RunChild(ready[1], then);
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    ReadUntil("last words");
  }

  [[noreturn]] void RunChild(int ready, Then then) {
    const rlimit no_core{.rlim_cur = 0, .rlim_max = 0};
    setrlimit(RLIMIT_CORE, &no_core);
    Result<std::unique_ptr<Terminal>> opened = Terminal::OpenOn(slave_, slave_, type_);
    if (!opened) _exit(2);
    std::unique_ptr<Terminal> terminal = std::move(opened).value();
    const Screen screen = ScreenWith("last words", 7);
    terminal->Present(screen, CursorStyle::kBlock);
    [[maybe_unused]] ssize_t ignored = write(ready, "r", 1);
    if (then == Then::kOverflowTheStack) _exit(Recurse(0));
    std::string bytes;
    for (int i = 0; i < 100; ++i)
      terminal->Wait(terminal->Now() + Millis(100), bytes);
    _exit(3);  // not ended within ten seconds
  }

  // Deep enough to run into the stack's guard page, opaque enough not to
  // become a loop.
  static int Recurse(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth < kVeryDeep) return Recurse(depth + 1) + frame[0];
    return frame[0];
  }
  static inline volatile int kVeryDeep = 1 << 30;

  // The child's status once it changed, or fails the test after five seconds.
  int WaitChild(int options) {
    int status = 0;
    const auto changed = [&] { return waitpid(child_, &status, WNOHANG | options) == child_; };
    if (support::WaitUntil(changed, 5s, 1ms)) return status;
    kill(child_, SIGKILL);
    waitpid(child_, &status, 0);
    ADD_FAILURE() << "the child did not react";
    return status;
  }

  void ExpectSignalled(int status, int sig) {
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), sig) << strsignal(WTERMSIG(status));
  }

  void ExpectSettingsRestored() {
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    ExpectSameSettings(before_, after);
  }

  void ExpectRestored() {
    ExpectSettingsRestored();
    // CAN ends any sequence a cut-short frame left open; the cursor goes below row 7.
    const std::string restore =
        "\x18\x1b[r\x1b[0m\x1b[0 q\x1b[?25h" + type_.render.keypad_off + "\x1b[8H";
    EXPECT_NE(ReadUntil(restore).find(restore), std::string::npos);
  }

  // Fills the terminal's output, which the test does not read, through a
  // description of its own; then makes the child repaint, so that it blocks
  // writing a frame.
  void StallTheChildsOutput() {
    const int filler = open(ptsname(master_), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filler, 0);
    e2e::FillOutput(filler);
    close(filler);
    support::WaitUntil(
        [&] { return e2e::InWrite(child_).value_or(false) || (kill(child_, SIGWINCH), false); },
        2s);
    ASSERT_EQ(e2e::InWrite(child_), true);
  }

  pid_t child_ = -1;
};

TEST_F(ChildTest, FatalSignalsRestoreTheTerminalAndEndTheProcessByThatSignal) {
  for (const SignalRule& rule : kSignalTable) {
    if (rule.action != SignalAction::kFatal) continue;
    SCOPED_TRACE(sigabbrev_np(rule.signal));
    output_.clear();
    StartChild();
    kill(child_, rule.signal);
    ExpectSignalled(WaitChild(0), rule.signal);
    ExpectRestored();
  }
}

// The restore's bytes are kept ready between frames; a resize that changes
// what the terminal shows (here the too-small notice, on row 1 in place of
// the screen) changes where the restore leaves the cursor.
TEST_F(ChildTest, FatalSignalAfterAResizeRestoresForTheNewFrame) {
  StartChild();
  Resize(Row{5}, Col{80});
  kill(child_, SIGWINCH);
  ASSERT_NE(ReadUntil("needs a terminal").find("needs a terminal"), std::string::npos);
  output_.clear();
  kill(child_, SIGTERM);
  ExpectSignalled(WaitChild(0), SIGTERM);
  ExpectSettingsRestored();
  const std::string restore = "\x18\x1b[r\x1b[0m\x1b[0 q\x1b[?25h\x1b[2H";
  EXPECT_NE(ReadUntil(restore).find(restore), std::string::npos) << output_;
}

// The keypad string goes out whole however long it is: cut short, a string
// in it (here a DCS) would stay open and swallow what the shell writes next.
TEST_F(ChildTest, FatalSignalTurnsKeypadModeOff) {
  struct Case {
    const char* name;
    std::string keypad_off;
  };
  const Case cases[] = {
      {"xterm's", std::string(kKeypadOff)},
      {"longer than the room reserved",
       "\x1bP" + std::string(SignalHandlers::kRestoreBytesReserved, 'k') + "\x1b\\" +
           std::string(kKeypadOff)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    output_.clear();
    UseKeypadStrings();
    type_.render.keypad_off = c.keypad_off;
    StartChild();
    kill(child_, SIGTERM);
    ASSERT_TRUE(WIFSIGNALED(WaitChild(0)));
    ExpectRestored();
  }
}

TEST_F(ChildTest, StackOverflowRestoresTheTerminal) {
  StartChild(Then::kOverflowTheStack);
  ExpectSignalled(WaitChild(0), SIGSEGV);
  ExpectRestored();
}

// A terminal that stopped reading (a hung emulator, a stalled link) holds
// neither the restore nor the death up; a second signal during the restore
// ends the process at once, without waiting for the restore's writes.
TEST_F(ChildTest, StalledTerminalNeverHoldsTheEndBack) {
  struct Case {
    const char* name;
    int first;
    int second;  // 0: none
    std::chrono::milliseconds within;
  };
  const auto budget = SignalHandlers::kRestoreWriteBudget;
  const Case cases[] = {
      {"SIGTERM", SIGTERM, 0, 1000ms},
      {"SIGHUP", SIGHUP, 0, 1000ms},
      {"SIGTERM twice", SIGTERM, SIGTERM, budget - 50ms},
      {"SIGTERM then SIGHUP", SIGTERM, SIGHUP, budget - 50ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    output_.clear();
    StartChild();
    StallTheChildsOutput();
    const auto start = Clock::now();
    kill(child_, c.first);
    if (c.second != 0) {
      std::this_thread::sleep_for(20ms);
      kill(child_, c.second);
    }
    const int status = WaitChild(0);
    EXPECT_LT(Clock::now() - start, c.within);
    ExpectSignalled(status, c.second != 0 ? c.second : c.first);
    ExpectSettingsRestored();
    // Drain what the child and the filler left, for the next case.
    tcflush(master_, TCIOFLUSH);
  }
}

TEST_F(ChildTest, StopRestoresTheTerminalAndContinueTakesItBack) {
  UseKeypadStrings();
  StartChild();
  kill(child_, SIGTSTP);
  ASSERT_TRUE(WIFSTOPPED(WaitChild(WUNTRACED)));
  ExpectRestored();
  output_.clear();
  kill(child_, SIGCONT);
  const std::string repaint = ReadUntil("last words");
  EXPECT_NE(repaint.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(repaint.rfind(std::string(kKeypadOn), 0), 0u) << repaint;
  termios now{};
  ASSERT_EQ(tcgetattr(slave_, &now), 0);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
  kill(child_, SIGTERM);
  EXPECT_TRUE(WIFSIGNALED(WaitChild(0)));
}

}  // namespace
}  // namespace velquora
