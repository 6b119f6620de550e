#pragma once

// The program is interactive and takes no arguments; the command line only
// offers the two informational options every installed program is expected
// to answer, and refuses anything else before the terminal is touched.

namespace velquora {

// What the command line asks for. kRun: start the program (no arguments).
enum class CommandAction { kRun, kExit };

// Handles --help (usage on stdout, exit 0), --version (stdout, exit 0) and
// anything else (usage on stderr, exit 2) without touching the terminal.
// Returns kRun or kExit with *exit_status set. A --help or --version text
// that cannot be written (a full disk, a closed pipe) gives exit status 1.
CommandAction HandleCommandLine(int argc, char** argv, int* exit_status);

}  // namespace velquora
