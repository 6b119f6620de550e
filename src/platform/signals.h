// The process's signal handling while the terminal is in raw mode.
//
// SIGINT is the break key: its handler sets the break flag and wakes the
// input wait through a self-pipe. SIGWINCH and SIGCONT only set a flag and
// wake the wait, which then re-checks the size or re-enters raw mode. SIGTERM,
// SIGHUP and the crash signals restore the terminal from precomputed bytes
// with async-signal-safe calls only, then die of the same signal. SIGPIPE is
// ignored. SIGTSTP restores the terminal and stops. The restore bytes go
// after a CAN, which cancels an escape sequence a signal may have cut short.
// Only one instance may exist at a time: signal state is process-wide.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace velquora {

struct SignalEvents {
  bool resized = false;    // SIGWINCH
  bool continued = false;  // SIGCONT
};

class SignalHandlers {
 public:
  // `out_fd` receives the restore bytes and `tty_fd` the saved settings when
  // a fatal signal arrives. Throws std::system_error when the pipe cannot be
  // made.
  SignalHandlers(int out_fd, int tty_fd, const termios& saved);
  ~SignalHandlers();  // every disposition back as found, pipe closed
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

  // Readable whenever a handled signal arrived since the last TakeEvents().
  int wake_fd() const;
  // Empties the wake pipe once poll has found it readable.
  void DrainWake();
  // Returns (and clears) the resize and continue flags. No system call: it
  // runs before every frame, on the path from a key to its echo.
  SignalEvents TakeEvents();

  // What a fatal signal writes before the settings are restored; replaced
  // after every frame (at most kMaxRestoreBytes are kept).
  void SetRestoreBytes(std::string_view bytes);
  static constexpr std::size_t kMaxRestoreBytes = 200;

  bool BreakRequested() const;
  void ClearBreak();
  // For tests and for callers that learn of a break another way.
  void RequestBreak();
};

}  // namespace velquora
