// The scripting commands, one entry each: the name, the options, the usage
// forms, the lines of the program's own help and the command's help, and
// the function that reads what the words ask for and runs it. The dispatch,
// `velquora --help`'s synopsis and command list, and each `velquora COMMAND
// --help` are made from this table; a test holds the manual, the README,
// the completion files and the package's description to it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "frontend/scripting/command_io.h"
#include "frontend/scripting/option_table.h"

namespace velquora {

struct CommandEntry {
  std::string_view name;
  // kHelpOption first, then the command's own.
  std::span<const OptionEntry> options;
  // The usage forms, each what follows "velquora NAME "; a form too long
  // for one line goes on after a line feed.
  std::span<const std::string_view> forms;
  // What the command is for, in the program's own help: lines divided by
  // line feeds, each at most 60 columns.
  std::string_view summary;
  // The command's help after its usage forms.
  std::string_view help;
  // What it is doing, for the refusal of running out of memory: "velquora:
  // out of memory while drawing the chart".
  std::string_view doing;
  // Interprets the words read against `options` and runs the command:
  // the exit status, or refused when the words make a usage error.
  Result<int> (*run)(const OptionWords& words, CommandIo& io);
};

// Every scripting command, in the order the program's help lists them.
std::span<const CommandEntry> ScriptingCommands();

// The command named `name`, or nothing.
const CommandEntry* FindCommand(std::string_view name);

// Why `word` is not a command: it names the commands, in alphabetical
// order, and the one (or those) a word one edit away was likely meant as:
//   unknown command 'cycle'; did you mean 'cycles'? (commands: chart, ...)
std::string UnknownCommand(std::string_view word);

// `velquora NAME --help`: its usage forms, then its help.
std::string CommandHelp(const CommandEntry& command);

// For the program's own help: every command's usage forms, each line
// starting "  or:  velquora ...", and every command's summary under its
// name.
std::string UsageFormsOfCommands();
std::string SummariesOfCommands();

}  // namespace velquora
