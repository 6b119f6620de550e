// How the program ends: the console throws a ProgramExit, which unwinds to
// main, so that every guard (the terminal's modes above all) is restored on
// the way out before the process exits.
#pragma once

#include <string>

namespace velquora {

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
