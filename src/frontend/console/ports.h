// The small interfaces through which the console and the keyboard reach the
// platform (the terminal, the printer, the clock). Tests implement them with
// scripted keys and a recorded screen; the platform implements them for real.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace velquora {

class Screen;

// Monotonic time since an arbitrary origin.
using Millis = std::chrono::milliseconds;

// How the cursor is drawn: by the visibility flag (hidden, or shown in the
// terminal's default shape), or by the line editor while it waits for a key.
enum class CursorStyle { kHidden, kShown, kUnderline, kBlock };

class Display {
 public:
  virtual ~Display() = default;
  // Makes the terminal show what the model holds, sending only what changed
  // since the last call. The display may keep `screen` to draw it again
  // while it waits for input (after a resize, say), without a copy: the
  // screen must outlive every later Present and InputPort::Wait (the
  // console's does: the console outlives every wait for its keys).
  virtual void Present(const Screen& screen, CursorStyle cursor) = 0;
  // The console's bell.
  virtual void Bell() = 0;
};

// The six conditions a printer can report, and success.
enum class PrinterStatus {
  kOk,
  kUnavailable,
  kTimeout,
  kOutOfPaper,
  kFault,
  kPermissionDenied,
  kIoError
};

// The fatal-report text of a printer condition ("Device unavailable", ...).
std::string_view PrinterMessage(PrinterStatus status);

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Sends the bytes at once, opening the channel first if it is closed.
  virtual PrinterStatus Send(std::string_view bytes) = 0;
  // Closes the channel if it is open, and does nothing else: it never waits
  // (a printer command is waited for once the terminal is restored).
  virtual void Close() = 0;
};

class InputPort {
 public:
  virtual ~InputPort() = default;
  // Blocks until bytes arrive from the terminal, the break key is pressed, or
  // the deadline passes (no deadline: no limit; a deadline not in the future:
  // does not block). Appends the bytes that arrived to `bytes`. Returns the
  // time at which it returned. Ends the program (throws ProgramExit) when the
  // terminal is gone.
  virtual Millis Wait(std::optional<Millis> deadline, std::string& bytes) = 0;
  virtual Millis Now() = 0;
  // The break flag: set by the break key at any moment, cleared by the one
  // who acts on it.
  virtual bool BreakRequested() = 0;
  virtual void ClearBreak() = 0;
  // Throws away every byte typed ahead that has not been read yet.
  virtual void DiscardTypeAhead() = 0;
};

}  // namespace velquora
