#pragma once

// The program is interactive and takes no operands; the command line offers
// the informational options every installed program is expected to answer,
// in the GNU forms, and refuses anything else before the terminal is
// touched.

#include <string>
#include <string_view>

#include "common/result.h"

namespace velquora {

// What the command line asks for: the dialog, or only a text on standard
// output (the help or the version).
struct CommandLineRequest {
  bool run_dialog = true;
  std::string answer;  // when not run_dialog
};

// -h/--help (usage) and -V/--version (version, copyright and licence); the
// first of them decides. An unknown option or any operand is refused, a
// usage error, in getopt's words.
Result<CommandLineRequest> ReadCommandLine(int argc, char** argv);

// The answer written whole on standard output: 0, or 1 with the reason on
// standard error when it cannot be written (a full disk, a closed pipe).
int WriteAnswer(std::string_view answer);

}  // namespace velquora
