// The real terminal: raw mode for the program's lifetime, the screen drawn
// through the renderer, keyboard bytes through one poll-based wait, and the
// signals that concern a terminal program. Destroying it puts everything back.
#pragma once

#include <termios.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "frontend/console/ports.h"
#include "frontend/console/screen.h"
#include "platform/render.h"
#include "platform/signals.h"
#include "platform/terminal_wait.h"
#include "platform/terminfo.h"

namespace velquora {

class Terminal final : public Display, public InputPort {
 public:
  // Refused when stdin or stdout is not a terminal ("needs a terminal"),
  // when the terminal type (TERM) cannot move the cursor, or when the
  // terminal cannot be set up (raw mode refused, say).
  static Result<std::unique_ptr<Terminal>> Open();
  // The same on the given descriptors (a pseudo-terminal in tests), for a
  // terminal of the given type (by default the built-in xterm-compatible one).
  static Result<std::unique_ptr<Terminal>> OpenOn(int in_fd, int out_fd, TerminalType type = {});
  // Restores everything it changed: the last screen stays, the cursor goes
  // below it, the settings are those found at start.
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void Present(const Screen& screen, CursorStyle cursor) override;
  void Bell() override;

  Millis Wait(std::optional<Millis> deadline, std::string& bytes) override;
  Millis Now() override;
  bool BreakRequested() override { return signals_.BreakRequested(); }
  void ClearBreak() override { signals_.ClearBreak(); }
  void DiscardTypeAhead() override;

  // The terminal's own key strings, for the key decoder.
  const KeyTable& keys() const { return type_.keys; }

 private:
  // Owns the change of settings: raw mode on construction and after a
  // return from the shell, the settings found back on destruction.
  class ModeGuard {
   public:
    // Throws std::system_error when raw mode cannot be entered.
    ModeGuard(int fd, const termios& saved);
    ~ModeGuard();
    ModeGuard(const ModeGuard&) = delete;
    ModeGuard& operator=(const ModeGuard&) = delete;
    // False (errno set) when the terminal refuses the settings.
    bool EnterRaw();

   private:
    int fd_;
    termios saved_;
  };

  Terminal(int in_fd, int out_fd, const termios& saved, TerminalType type);
  // Sets up the terminal found on the descriptors, whose settings are `saved`.
  static Result<std::unique_ptr<Terminal>> Start(int in_fd, int out_fd, const termios& saved,
                                                 TerminalType type);

  void ReadSize();
  bool LargeEnough() const;
  void Draw();
  void UpdateRestoreBytes();
  void Flush();
  PollResult Poll(std::optional<Millis> deadline);
  void TakeSignals();
  bool ApplySignals();
  bool ReadAvailable(std::string& bytes);
  [[noreturn]] void Gone();

  int in_fd_;
  int out_fd_;
  TerminalType type_;
  SignalHandlers signals_;
  ModeGuard modes_;
  Renderer renderer_;
  // The console's screen, drawn again after a resize or a stop (see
  // Display::Present for how long it lives); null until the first frame.
  const Screen* screen_ = nullptr;
  CursorStyle cursor_ = CursorStyle::kHidden;
  std::optional<Renderer::RestoreKey> restore_key_;  // of the bytes the signals hold
  bool notice_shown_ = false;
  // The size last seen.
  Row rows_ = kMinTerminalRows;
  Col cols_ = kMinTerminalCols;
  std::string pending_;  // the frame (and bells) not sent yet
};

}  // namespace velquora
