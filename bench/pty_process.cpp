/*
 * Runs a program on a pseudo-terminal and keeps what it writes as a transcript and as a model of
 * its screen. All input comes through Pump, which does one poll and one read; the waiting methods
 * loop over it until a condition, a silence, a span of time or the program's end. Except for
 * ReadFor, they are bounded by the deadline and throw through Fail.
 */
#include "pty_process.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/exec_args.h"

namespace velquora::bench {
namespace {

// The modes a full-screen program puts its terminal in (see the program's
// own terminal guard), applied before exec so a baseline need not do it.
termios RawModes() {
  termios modes{};
  cfmakeraw(&modes);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  cfsetispeed(&modes, B38400);
  cfsetospeed(&modes, B38400);
  return modes;
}

int MillisFor(Duration d) {
  const double ms = d.count() * 1000.0;
  // Rounds up, so that a wait of 0.3 ms becomes 1 and not 0, with which poll would return at once
  // and the loops would spin.
  return ms <= 0 ? 0 : static_cast<int>(ms + 0.999);
}

}  // namespace

PtyProcess::PtyProcess(const Launch& launch, Duration deadline) : deadline_(deadline) {
  std::vector<char*> argv = support::ExecVector(launch.argv);
  std::vector<char*> env = support::ExecVector(launch.env);
  winsize size{
      .ws_row = VtModel::kDefaultRows, .ws_col = VtModel::kCols, .ws_xpixel = 0, .ws_ypixel = 0};
  termios raw = RawModes();
  started_ = Clock::now();
  // Without raw modes the null pointer leaves the terminal with the system's default settings. The
  // window size is set before the program starts, so it never sees another one.
  pid_ = forkpty(&master_, nullptr, launch.raw ? &raw : nullptr, &size);
  if (pid_ < 0) throw BenchFailure(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0) {
    execvpe(argv[0], argv.data(), env.data());
    // Reached only when exec fails. The message goes to the new terminal and so into the parent's
    // screen; raw modes add no carriage return, hence the explicit one. _exit skips the exit
    // handlers copied from the parent.
    std::fprintf(stderr, "cannot run %s: %s\r\n", argv[0], std::strerror(errno));
    _exit(127);
  }
  last_read_ = started_;
}

PtyProcess::~PtyProcess() {
  // Once reaped, the pid may belong to another process, so it must not be signalled.
  if (!reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(master_);
}

void PtyProcess::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // Fail always throws, so a negative count never reaches remove_prefix.
    if (n <= 0) Fail("writing to the terminal");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// One poll and at most one read; false when nothing came within `timeout`.
bool PtyProcess::Pump(Duration timeout) {
  if (closed_) return false;
  pollfd fd{.fd = master_, .events = POLLIN, .revents = 0};
  const int ready = poll(&fd, 1, MillisFor(timeout));
  if (ready < 0 && errno == EINTR) return false;
  if (ready <= 0) return false;
  char buffer[8192];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) {
    // EIO: every holder of the terminal's other side has closed it.
    if (n == 0 || errno != EINTR) closed_ = true;
    return false;
  }
  last_read_ = Clock::now();
  transcript_.append(buffer, static_cast<std::size_t>(n));
  screen_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  return true;
}

void PtyProcess::Until(const std::function<bool()>& done, std::string_view what, Duration slice) {
  const auto limit = Clock::now() + std::chrono::duration_cast<Clock::duration>(deadline_);
  // The condition is tested before the deadline, so one already true returns without reading, and
  // one met by the last read still counts.
  while (!done()) {
    const auto now = Clock::now();
    if (now >= limit || closed_) Fail(what);
    Pump(std::min(Duration(limit - now), slice));
  }
}

Clock::time_point PtyProcess::ReadUntil(const std::function<bool()>& done, std::string_view what) {
  // Only a read can change the screen: sleep in poll until one comes, so
  // the measuring side never competes with the measured one.
  Until(done, what, deadline_);
  return last_read_;
}

void PtyProcess::PollUntil(const std::function<bool()>& done, std::string_view what) {
  // For conditions that can change without any output: they are tested again at least about every
  // millisecond.
  Until(done, what, std::chrono::milliseconds(1));
}

void PtyProcess::ReadQuiet(Duration quiet) {
  const auto limit = Clock::now() + std::chrono::duration_cast<Clock::duration>(deadline_);
  while (Pump(quiet)) {
    // Each read starts the quiet period anew, so a program that never stops writing is caught only
    // by this limit.
    if (Clock::now() >= limit) Fail("the output to stop");
  }
}

void PtyProcess::ReadFor(Duration span) {
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(span);
  for (auto now = Clock::now(); now < end; now = Clock::now()) {
    // A false from Pump may also mean an interrupted poll; only a closed terminal ends the span
    // early.
    if (!Pump(end - now) && closed_) return;
  }
}

// Returns the raw waitpid status. Output is still read meanwhile, since a program blocked on a
// full terminal could not end.
int PtyProcess::WaitExit() {
  const auto limit = Clock::now() + std::chrono::duration_cast<Clock::duration>(deadline_);
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      return status;
    }
    if (Clock::now() >= limit) Fail("the program to end");
    // With the terminal closed Pump returns at once, so the short sleep keeps this loop from
    // spinning until the process can be reaped.
    if (!Pump(std::chrono::milliseconds(5)) && closed_) usleep(1000);
  }
}

void PtyProcess::Fail(std::string_view what) const {
  throw BenchFailure("timed out waiting for " + std::string(what) + " (pid " +
                     std::to_string(pid_) + "); last screen:\n" + screen_.Dump());
}

}  // namespace velquora::bench
