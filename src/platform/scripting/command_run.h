// The scripting commands run from a shell, without a terminal: the first
// word of the command line names one of the commands' table; everything
// else stays with the interactive program.
#pragma once

#include "frontend/scripting/command_table.h"

namespace velquora {

// The scripting command the command line names, or nothing.
const CommandEntry* ScriptingCommandOf(int argc, char** argv);

// Runs it on the words after its name and returns the exit status: 0 done,
// 1 a name or date that cannot be taken (or a batch line skipped, or output
// that cannot be written), 2 a usage error, 70 an internal error.
int RunScriptingCommand(const CommandEntry& command, int argc, char** argv);

}  // namespace velquora
