// The process's signal handling while the terminal is in raw mode.
//
// One table says what each signal does; installation, the handlers and the
// restoring of the dispositions all follow it. A break (SIGINT), a resize
// (SIGWINCH) and a continue (SIGCONT) set a flag and wake the input wait
// through a self-pipe. A fatal signal puts the terminal back and ends the
// process by that same signal; a suspend (SIGTSTP) puts it back and stops.
//
// The emergency restore runs on an alternate signal stack, so that a stack
// overflow is restored too, and it never blocks: the settings go back first
// (TCSANOW), then the restore bytes are written without blocking through a
// description of the terminal of its own, given up when the terminal has not
// taken them within kRestoreWriteBudget. A signal that arrives during the
// restore is never held back: the same signal ends the process at once, and
// another fatal one skips the writes. The restore bytes follow a CAN, which
// cancels an escape sequence a signal may have cut short.
//
// Only one instance may exist at a time: signal state is process-wide.
#pragma once

#include <signal.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <iterator>
#include <memory>
#include <string_view>

namespace velquora {

enum class SignalAction {
  kBreak,     // the break key: break flag, wake
  kResize,    // the terminal's size changed: resize flag, wake
  kContinue,  // back from a stop: continue flag, wake
  kSuspend,   // restore, then stop; the continue brings raw mode back
  kFatal,     // restore, then die of the signal
  kIgnore,
};
inline constexpr std::size_t kSignalActions = static_cast<std::size_t>(SignalAction::kIgnore) + 1;

struct SignalRule {
  int signal;
  SignalAction action;
};

constexpr SignalRule FatalRule(int signal) {
  return {signal, SignalAction::kFatal};
}

// Every signal the program changes. The fatal ones are every signal whose
// default action ends the process, except those ignored: a printer whose
// reader went away is an EPIPE, and a printer file past the size limit an
// EFBIG, both reported as printer failures rather than deaths. SIGCHLD is
// not here: it keeps the default, so that a printer command's status is
// seen.
inline constexpr SignalRule kSignalTable[] = {
    {SIGINT, SignalAction::kBreak},
    {SIGWINCH, SignalAction::kResize},
    {SIGCONT, SignalAction::kContinue},
    {SIGTSTP, SignalAction::kSuspend},
    FatalRule(SIGTERM),
    FatalRule(SIGHUP),
    FatalRule(SIGQUIT),
    FatalRule(SIGUSR1),
    FatalRule(SIGUSR2),
    FatalRule(SIGALRM),
    FatalRule(SIGVTALRM),
    FatalRule(SIGPROF),
    FatalRule(SIGXCPU),
    FatalRule(SIGSYS),
    FatalRule(SIGTRAP),
    FatalRule(SIGPWR),
    FatalRule(SIGSTKFLT),
    FatalRule(SIGIO),
    FatalRule(SIGSEGV),
    FatalRule(SIGBUS),
    FatalRule(SIGFPE),
    FatalRule(SIGILL),
    FatalRule(SIGABRT),
    {SIGPIPE, SignalAction::kIgnore},
    {SIGXFSZ, SignalAction::kIgnore},
};

// One rule per signal: a second would leave its handling to the order of
// installation.
constexpr bool EachSignalRuledOnce() {
  for (std::size_t i = 0; i < std::size(kSignalTable); ++i)
    for (std::size_t j = i + 1; j < std::size(kSignalTable); ++j)
      if (kSignalTable[i].signal == kSignalTable[j].signal) return false;
  return true;
}
static_assert(EachSignalRuledOnce(), "a signal has two rules in kSignalTable");

struct SignalEvents {
  bool resized = false;
  bool continued = false;
};

struct SignalState;

class SignalHandlers {
 public:
  // How long the emergency restore waits, in all, for a terminal that does
  // not take its bytes at once.
  static constexpr std::chrono::milliseconds kRestoreWriteBudget{250};
  // Room for the restore bytes of every common terminal; a longer restore
  // (a keypad string of an unusual entry) gets a buffer of its size.
  static constexpr std::size_t kRestoreBytesReserved = 512;

  // `out_fd` is the terminal the restore bytes are for and `tty_fd` the one
  // whose settings `saved` are put back. Throws std::system_error when a
  // disposition or the alternate stack cannot be set up; nothing is left
  // changed then.
  SignalHandlers(int out_fd, int tty_fd, const termios& saved);
  ~SignalHandlers();  // every disposition and the alternate stack back as found
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

  // Opens the wake pipe and the restore's own description of the terminal,
  // once (later calls do nothing): at the first wait for input, so that
  // neither holds the first frame back. Until then there is no wait to
  // wake (a flag set meanwhile wakes the first one) and the restore borrows
  // the shared description. Throws std::system_error without a pipe.
  void OpenDescriptors();
  // Readable whenever a waking signal arrived since the last DrainWake();
  // open once OpenDescriptors() has been called.
  int wake_fd() const;
  // Empties the wake pipe once poll has found it readable.
  void DrainWake();
  // Returns (and clears) the resize and continue flags. No system call: it
  // runs before every frame, on the path from a key to its echo.
  SignalEvents TakeEvents();

  // What the emergency restore writes after the CAN, all of it however long;
  // replaced after every frame.
  void SetRestoreBytes(std::string_view bytes);

  bool BreakRequested() const;
  void ClearBreak();

 private:
  void Install();
  void Uninstall(std::size_t installed) noexcept;

  std::unique_ptr<SignalState> state_;
};

}  // namespace velquora
