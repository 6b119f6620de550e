#pragma once

// The program is interactive and takes no operands; the command line offers
// the informational options every installed program is expected to answer,
// in the GNU forms, and refuses anything else before the terminal is
// touched.

namespace velquora {

// What the command line asks for. kRun: start the interactive program.
enum class CommandAction { kRun, kExit };

// -h/--help (usage on stdout) and -V/--version (version, copyright and
// licence on stdout) exit 0, or 1 when the text cannot be written (a full
// disk, a closed pipe); the first of them decides. Long options may be
// abbreviated; `--` ends the options. An unknown option or any operand is a
// usage error: one line naming it and a pointer to --help on stderr, exit
// status 2. Returns kRun or kExit with *exit_status set.
CommandAction HandleCommandLine(int argc, char** argv, int* exit_status);

}  // namespace velquora
