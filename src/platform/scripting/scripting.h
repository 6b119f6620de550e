// The scripting commands: `velquora compare` and `velquora chart`, run from
// a shell without a terminal. The first word of the command line picks
// them; everything else stays with the interactive program.
#pragma once

namespace velquora {

// Whether the command line names a scripting command.
bool IsScriptingCommand(int argc, char** argv);

// Runs it and returns the exit status: 0 done, 1 a name or date that cannot
// be taken (or a batch line skipped, or output that cannot be written),
// 2 a usage error.
int RunScriptingCommand(int argc, char** argv);

}  // namespace velquora
