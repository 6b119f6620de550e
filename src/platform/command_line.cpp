#include "platform/command_line.h"

#include <cstdio>
#include <string_view>

// The version comes from project() in the top-level CMakeLists.txt, so that
// --version and the package can never disagree.
#ifndef VELQUORA_VERSION
#error "VELQUORA_VERSION must be defined by the build"
#endif

namespace velquora {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitWriteFailed = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "Usage: velquora\n"
    "       velquora compare [--json] NAME1 DATE1 NAME2 DATE2\n"
    "       velquora compare --batch [--json] < PAIRS\n"
    "       velquora chart [--from DATE] [--days N] [--width W]\n"
    "                      NAME DATE [NAME DATE]\n"
    "       velquora --help | --version\n"
    "\n"
    "Compares the biorhythms of two people. Asks for two names and two birth\n"
    "dates (mm/dd/yy, like 9/15/43) on a terminal of at least 80x24 and reports\n"
    "their physical (23-day), emotional (28-day) and intellectual (33-day)\n"
    "compatibility, optionally echoed to a line printer.\n"
    "\n"
    "Commands, for scripts (no terminal needed):\n"
    "  compare    print the printer's report of one pair (--json: as JSON);\n"
    "             --batch: a pair a line from standard input, tab-separated\n"
    "  chart      draw the cycles of one or two people, a row a day\n"
    "             (--from DATE, --days N, --width W); see 'velquora chart --help'\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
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
    "Biorhythm compatibility of two people, on an 80x25 text screen.\n";

// Writes the whole text and reports whether it reached the stream; the check
// after fflush catches a full disk or a closed pipe, which would otherwise go
// unnoticed until exit and leave a truncated help text with status 0.
bool WriteAll(std::FILE* stream, std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written && std::ferror(stream) == 0;
}

int Inform(std::string_view text) {
  if (WriteAll(stdout, text)) return kExitOk;
  std::fputs("velquora: cannot write to standard output\n", stderr);
  return kExitWriteFailed;
}

int RefuseArguments(std::string_view offending) {
  std::FILE* err = stderr;
  std::fputs("velquora: ", err);
  if (!offending.empty() && offending.front() == '-') {
    std::fputs("unrecognized option '", err);
  } else {
    std::fputs("unexpected argument '", err);
  }
  std::fwrite(offending.data(), 1, offending.size(), err);
  std::fputs("'\n", err);
  WriteAll(err, kUsage);
  return kExitUsage;
}

}  // namespace

CommandAction HandleCommandLine(int argc, char** argv, int* exit_status) {
  if (argc <= 1 || argv == nullptr || argv[1] == nullptr) return CommandAction::kRun;
  const std::string_view first = argv[1];
  const bool informational = first == "--help" || first == "--version";
  if (argc > 2 && informational && argv[2] != nullptr) {
    // Neither option takes an operand; a silently ignored word would hide a
    // typing mistake.
    *exit_status = RefuseArguments(argv[2]);
  } else if (first == "--help") {
    *exit_status = Inform(kUsage);
  } else if (first == "--version") {
    *exit_status = Inform(kVersion);
  } else {
    *exit_status = RefuseArguments(first);
  }
  return CommandAction::kExit;
}

}  // namespace velquora
