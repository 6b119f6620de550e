/*
 * Turns the program's arguments into a request: start the dialog, print a text, or refuse.
 * ReadCommandLine hands the words to ReadOptions with a small option table, then looks first at
 * the answer and only then at stray operands. The help is put together when asked for, partly from
 * the commands' own table, while the version is a constant. WriteAnswer prints such a text and
 * yields the exit status.
 */
#include "platform/command_line.h"

#include <string>
#include <vector>

#include "common/shown_text.h"
#include "frontend/scripting/command_table.h"
#include "platform/option_reader.h"
#include "platform/script_output.h"
#include "platform/stderr_lines.h"

// The version comes from project() in the top-level CMakeLists.txt and the
// copyright from LICENSE, so that --version and the package never disagree.
#if !defined(VELQUORA_VERSION) || !defined(VELQUORA_COPYRIGHT)
#error "VELQUORA_VERSION and VELQUORA_COPYRIGHT must be defined by the build"
#endif

namespace velquora {
namespace {

// The program's help: its own usage, then each scripting command's forms
// and summary, from the commands' table.
std::string Usage() {
  std::string usage = "Usage: velquora [OPTION]...\n";
  usage += UsageFormsOfCommands();
  usage +=
      "\n"
      "Compares the biorhythms of two people. Asks for two names and two birth\n"
      "dates (mm/dd/yy, like 9/15/43) on a terminal of at least 80x24 and reports\n"
      "their physical (23-day), emotional (28-day) and intellectual (33-day)\n"
      "compatibility, optionally echoed to a line printer.\n"
      "\n"
      "Commands, for scripts (no terminal needed):\n";
  usage += SummariesOfCommands();
  usage +=
      "Dates are mm/dd/yy as the dialog reads them, or YYYY-MM-DD; see\n"
      "'velquora COMMAND --help' for each command.\n"
      "\n"
      "Options:\n"
      "  -h, --help     show this help and exit\n"
      "  -V, --version  show the version and exit\n"
      "\n"
      "Environment:\n"
      "  VELQUORA_PRINTER  where printer output goes: a file or device path, appended\n"
      "                    to; or |COMMAND, whose standard input gets the output (for\n"
      "                    example '|lp -s'). Unset or empty: /dev/lp0 when it exists,\n"
      "                    else the spooler's default destination (what lpstat -d\n"
      "                    names) as '|lp -s' prints to it, else /dev/lp0 all the same\n"
      "\n"
      "See velquora(6) for the full manual.\n";
  return usage;
}

// Adjacent literals are joined at compile time, so both macros have to expand to string literals.
constexpr std::string_view kVersion =
    "velquora " VELQUORA_VERSION
    "\n"
    "Copyright (C) " VELQUORA_COPYRIGHT
    "\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// ReadCommandLine takes any answering id other than the help's for the version, so another
// answering option needs a branch there as well as an entry in the table.
enum class MainOption : int { kVersion };

constexpr OptionEntry kMainOptions[] = {
    kHelpOption,
    {.name = "version", .id = OptionId(MainOption::kVersion), .letter = 'V', .answers = true},
};

}  // namespace

Result<CommandLineRequest> ReadCommandLine(int argc, char** argv) {
  // Also covers an argc of 0, where argv + 1 would lie past argv + argc and the range below would
  // be invalid.
  if (argc <= 1 || argv == nullptr) return CommandLineRequest{};
  const std::vector<std::string_view> words(argv + 1, argv + argc);
  const Result<OptionWords> read = ReadOptions(words, kMainOptions);
  if (!read) return read.refusal();
  // Tested before the operands, so both "-V foo" and "foo -V" print the version. Reading ends at
  // the answering option: "-V --bogus" still prints it, while "--bogus -V" is refused.
  if (const std::optional<int> answer = read->answer) {
    return CommandLineRequest{.run_dialog = false,
                              .answer = *answer == kHelpOptionId ? Usage() : std::string(kVersion)};
  }
  // Only a command's name may follow the program's: the first word that is
  // no option was meant as one.
  if (!read->operands.empty()) return Refusal{UnknownCommand(read->operands.front())};
  // Reached when words were given but none was an option or operand, as with a lone "--".
  return CommandLineRequest{};
}

int WriteAnswer(std::string_view answer) {
  ScriptOutput output;
  output.Write(answer);
  // The exit status is what Finish returns, not always the kExitOk passed in.
  return output.Finish(kExitOk);
}

}  // namespace velquora
