// How the program ends: the console throws a ProgramExit, which unwinds to
// main, so that every guard (the terminal's modes above all) is restored on
// the way out before the process exits.
#pragma once

#include <string>

namespace velquora {

// The exit statuses, the dialog's and the scripting commands' alike.
inline constexpr int kExitOk = 0;
// A name or date refused, a batch line skipped, output that cannot be
// written; the dialog without a terminal it can use.
inline constexpr int kExitRefused = 1;
// A command line the program cannot read.
inline constexpr int kExitUsage = 2;
// A failure of the program itself (sysexits' EX_SOFTWARE).
inline constexpr int kExitInternal = 70;

struct ProgramExit {
  int status = 0;
  // Non-zero: after restoring the terminal, die of this signal (the terminal
  // went away, which is a hang-up whether or not SIGHUP arrives).
  int signal = 0;
  // One line for standard error, written after the terminal is restored;
  // empty when there is nothing to say. (The printer's lines come from the
  // printer itself, at its end.)
  std::string note;
};

}  // namespace velquora
