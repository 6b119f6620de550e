#include "platform/command_line.h"

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/script_output.h"
#include "platform/stderr_lines.h"

// The version comes from project() in the top-level CMakeLists.txt and the
// copyright from LICENSE, so that --version and the package never disagree.
#if !defined(VELQUORA_VERSION) || !defined(VELQUORA_COPYRIGHT)
#error "VELQUORA_VERSION and VELQUORA_COPYRIGHT must be defined by the build"
#endif

namespace velquora {
namespace {

constexpr int kExitWriteFailed = 1;

// A command for scripts adds its synopsis under the first line
// ("  or:  velquora ...") and its entry under a heading of its own.
constexpr std::string_view kUsage =
    "Usage: velquora [OPTION]...\n"
    "  or:  velquora compare [--json] NAME1 DATE1 NAME2 DATE2\n"
    "  or:  velquora compare --batch [--json] < PAIRS\n"
    "  or:  velquora chart [--from DATE] [--days N] [--width W] NAME DATE [NAME DATE]\n"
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

enum class Request { kRun, kHelp, kVersion, kUsageError };

struct Parsed {
  Request request = Request::kRun;
  std::string error;  // for kUsageError, the message after "velquora: "
};

struct Option {
  std::string_view name;
  char letter;
  Request request;
};
constexpr Option kOptions[] = {{"help", 'h', Request::kHelp}, {"version", 'V', Request::kVersion}};

// The parts of a message, joined in one string that grows: g++ 12 at -O3
// takes "text" + std::string(...) for an overlapping copy and warns.
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts)
    text.append(part);
  return text;
}

Parsed Refuse(std::initializer_list<std::string_view> message) {
  return {Request::kUsageError, Join(message)};
}

// The options that NAME names: itself, or every option it abbreviates, as
// getopt_long takes a long option cut short.
std::vector<const Option*> Matching(std::string_view name) {
  std::vector<const Option*> matches;
  for (const Option& option : kOptions) {
    if (option.name == name) return {&option};
    if (!name.empty() && option.name.starts_with(name)) matches.push_back(&option);
  }
  return matches;
}

// "--NAME" or "--NAME=VALUE".
Parsed LongOption(std::string_view word) {
  const std::string_view body = word.substr(2);
  const std::string_view name = body.substr(0, body.find('='));
  const std::vector<const Option*> matches = Matching(name);
  if (matches.empty()) return Refuse({"unrecognized option '", word, "'"});
  if (matches.size() > 1) return Refuse({"option '", word, "' is ambiguous"});
  if (name.size() < body.size()) {
    return Refuse({"option '--", matches[0]->name, "' doesn't allow an argument"});
  }
  return {matches[0]->request, ""};
}

// "-LETTERS": one or more letter options run together; the first decides.
Parsed ShortOptions(std::string_view word) {
  const char letter = word[1];
  for (const Option& option : kOptions) {
    if (option.letter == letter) return {option.request, ""};
  }
  return Refuse({"invalid option -- '", std::string_view(&letter, 1), "'"});
}

// Options are read in order wherever they stand, and the first one that asks
// for something (help, the version, or a refusal) decides, as with GNU
// programs; an operand, which the program has no use for, is refused after.
Parsed Parse(std::span<char* const> args) {
  bool options_ended = false;
  std::optional<std::string_view> operand;
  for (const std::string_view word : args) {
    const bool is_option = !options_ended && word.size() >= 2 && word[0] == '-';
    if (!is_option) {
      if (!operand) operand = word;
    } else if (word == "--") {
      options_ended = true;
    } else if (Parsed parsed = word[1] == '-' ? LongOption(word) : ShortOptions(word);
               parsed.request != Request::kRun) {
      return parsed;
    }
  }
  if (operand) return Refuse({"extra operand '", *operand, "'"});
  return {};
}

// Writes the whole text and reports whether it reached the stream; the check
// after fflush catches a full disk or a closed pipe, which would otherwise go
// unnoticed until exit and leave a truncated help text with status 0.
bool WriteAndFlush(std::FILE* stream, std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written && std::ferror(stream) == 0;
}

int Inform(std::string_view text) {
  if (WriteAndFlush(stdout, text)) return kExitOk;
  WriteErrorLine("velquora: cannot write to standard output");
  return kExitWriteFailed;
}

}  // namespace

CommandAction HandleCommandLine(int argc, char** argv, int* exit_status) {
  if (argc <= 1 || argv == nullptr) return CommandAction::kRun;
  const Parsed parsed = Parse(std::span(argv + 1, static_cast<std::size_t>(argc - 1)));
  switch (parsed.request) {
    case Request::kRun: return CommandAction::kRun;
    case Request::kHelp: *exit_status = Inform(kUsage); break;
    case Request::kVersion: *exit_status = Inform(kVersion); break;
    case Request::kUsageError: *exit_status = UsageError(parsed.error); break;
  }
  return CommandAction::kExit;
}

}  // namespace velquora
