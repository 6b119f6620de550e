// Output that ends on a line end whatever signal ends the program. A write
// that a fatal signal cuts short leaves part of a line behind (a file takes
// what the write had copied, page by page, and a pipe what it had room
// for), and a reader then takes that part for a whole line. While a write
// of whole lines is in progress, a fatal signal sent from outside (SIGTERM,
// SIGINT, SIGHUP and every other whose default is to end the process) waits
// for it to end, and the program then dies of that signal as it would have
// at once: its status says the same, and what was written is whole lines.
#pragma once

#include <signal.h>

#include <array>

namespace velquora {

// The handling, installed for as long as it lives: a handler for each such
// signal whose disposition is the default; one that whoever started the
// program ignores or handles is left so. Dispositions go back as found at
// its end. One at a time: signal handling is process-wide.
class FatalSignalsWaitForWrites {
 public:
  // How long a held signal waits, at most, for a write that makes no
  // progress (a reader that stopped reading): then it acts all the same.
  static constexpr unsigned kLongestWaitSeconds = 1;

  FatalSignalsWaitForWrites() noexcept;
  ~FatalSignalsWaitForWrites();
  FatalSignalsWaitForWrites(const FatalSignalsWaitForWrites&) = delete;
  FatalSignalsWaitForWrites& operator=(const FatalSignalsWaitForWrites&) = delete;

 private:
  static constexpr std::size_t kSignals = 13;
  std::array<struct sigaction, kSignals> before_{};
  std::array<bool, kSignals> installed_{};
};

// One write of whole lines in progress, from its start to its end, on any
// thread. A fatal signal that arrives meanwhile ends the program when the
// last write in progress ends, and one that arrived before it starts ends
// it at its start; a second fatal signal acts at once. Without the handling
// above, signals act as they always do.
class WholeWrite {
 public:
  WholeWrite() noexcept;
  ~WholeWrite();
  WholeWrite(const WholeWrite&) = delete;
  WholeWrite& operator=(const WholeWrite&) = delete;
};

}  // namespace velquora
