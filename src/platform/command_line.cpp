#include "platform/command_line.h"

#include <string>
#include <vector>

#include "common/shown_text.h"
#include "platform/command_options.h"
#include "platform/script_output.h"
#include "platform/stderr_lines.h"

// The version comes from project() in the top-level CMakeLists.txt and the
// copyright from LICENSE, so that --version and the package never disagree.
#if !defined(VELQUORA_VERSION) || !defined(VELQUORA_COPYRIGHT)
#error "VELQUORA_VERSION and VELQUORA_COPYRIGHT must be defined by the build"
#endif

namespace velquora {
namespace {

// A command for scripts adds its synopsis under the first line
// ("  or:  velquora ...") and its entry under a heading of its own.
constexpr std::string_view kUsage =
    "Usage: velquora [OPTION]...\n"
    "  or:  velquora compare [--json] NAME1 DATE1 NAME2 DATE2\n"
    "  or:  velquora compare --batch [--json] [--csv] [--header] [FILE]...\n"
    "  or:  velquora chart [--from DATE] [--days N] [--width W | --svg]\n"
    "                      NAME DATE [NAME DATE]\n"
    "  or:  velquora cycles [--from DATE] [--days N] [--json | --csv] NAME DATE\n"
    "\n"
    "Compares the biorhythms of two people. Asks for two names and two birth\n"
    "dates (mm/dd/yy, like 9/15/43) on a terminal of at least 80x24 and reports\n"
    "their physical (23-day), emotional (28-day) and intellectual (33-day)\n"
    "compatibility, optionally echoed to a line printer.\n"
    "\n"
    "Commands, for scripts (no terminal needed):\n"
    "  compare    print the printer's report of one pair (--json: as JSON);\n"
    "             --batch: a pair a line from files or standard input,\n"
    "             tab-separated or CSV\n"
    "  chart      draw the cycles of one or two people, a row a day, or as an\n"
    "             SVG picture (--svg)\n"
    "  cycles     one person's cycles day by day, with the critical days\n"
    "Dates are mm/dd/yy as the dialog reads them, or YYYY-MM-DD; see\n"
    "'velquora COMMAND --help' for each command.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Environment:\n"
    "  VELQUORA_PRINTER  where printer output goes: unset or empty for /dev/lp0;\n"
    "                    a file or device path, appended to; or |COMMAND, whose\n"
    "                    standard input gets the output (for example '|lp -s')\n"
    "\n"
    "See velquora(6) for the full manual.\n";

constexpr std::string_view kVersion =
    "velquora " VELQUORA_VERSION
    "\n"
    "Copyright (C) " VELQUORA_COPYRIGHT
    "\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

enum MainOption : int { kOptionHelp, kOptionVersion };

constexpr OptionEntry kMainOptions[] = {
    {.name = "help", .id = kOptionHelp, .letter = 'h', .answers = true},
    {.name = "version", .id = kOptionVersion, .letter = 'V', .answers = true},
};

}  // namespace

Result<CommandLineRequest> ReadCommandLine(int argc, char** argv) {
  if (argc <= 1 || argv == nullptr) return CommandLineRequest{};
  const std::vector<std::string_view> words(argv + 1, argv + argc);
  const Result<OptionWords> read = ReadOptions(words, kMainOptions);
  if (!read) return read.refusal();
  if (const std::optional<int> answer = read->answer) {
    return CommandLineRequest{.run_dialog = false,
                              .answer = *answer == kOptionHelp ? kUsage : kVersion};
  }
  if (!read->operands.empty()) {
    return Refusal{"extra operand " + QuotedText(read->operands.front()), kExitUsage};
  }
  return CommandLineRequest{};
}

int WriteAnswer(std::string_view answer) {
  ScriptOutput output;
  output.Write(answer);
  return output.Finish(kExitOk);
}

int ReportRefusal(const Refusal& refusal) {
  if (refusal.status == kExitUsage) return UsageError(refusal.text);
  Refused(refusal.text);
  return refusal.status;
}

}  // namespace velquora
