/*
 * Matches the first word of a command line to a scripting command and runs it against the real
 * process. The remaining words are parsed by the command's own option table, then its run function
 * gets the parsed options and a port through which it reaches output, clock, terminal and input.
 * Text gathered by the port stays in one shared buffer until it is flushed or finished. Refused
 * options and a refusal returned by the command both end as usage errors, while exceptions become
 * exit statuses here.
 */
#include "platform/scripting/command_run.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/scripting/compare_command.h"
#include "platform/option_reader.h"
#include "platform/script_output.h"
#include "platform/scripting/batch_input.h"
#include "platform/scripting/line_input.h"
#include "platform/stderr_lines.h"

namespace velquora {
namespace {

constexpr std::string_view kTypingPairs =
    "pairs from the terminal, one a line, divided by tabs; Ctrl+D to end";
constexpr std::string_view kTypingCsvPairs =
    "pairs from the terminal, one a line, as CSV; Ctrl+D to end";

// Whether a batch of `files` reads standard input: none named, or "-".
bool ReadsStandardInput(const std::vector<std::string_view>& files) {
  // A "-" anywhere in the list counts, so "a.txt - b.txt" reads standard input too.
  return files.empty() || std::ranges::find(files, std::string_view("-")) != files.end();
}

// The command's words on the real process: standard output and error, the
// clock, the input files, and the batch's files and threads.
class ProcessIo final : public CommandIo {
 public:
  std::string& out() override { return output_.text(); }
  bool FlushIfFull() override { return output_.FlushIfFull(); }
  int Finish(int status) override { return output_.Finish(status); }
  int Refuse(const Refusal& why) override { return ReportRefusal(why.text); }
  void Note(std::string_view line) override { WriteErrorLine(line); }

  std::optional<int> TerminalRows() override {
    winsize size{};
    // The call fails when standard output is not a terminal, and some terminals report 0 rows;
    // either way the caller gets no height rather than a useless one.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return std::nullopt;
    return size.ws_row;
  }

  CivilDate Today() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // `tm` counts years from 1900 and months from 0: 5 March 2024 arrives as 124, 2, 5 and leaves
    // as 2024, 3, 5.
    return {.year = local.tm_year + 1900, .month = local.tm_mon + 1, .day = local.tm_mday};
  }

  bool ReadLines(const std::vector<std::string_view>& files, std::size_t longest,
                 std::string_view typing,
                 const std::function<bool(const InputLine&)>& take) override {
    // Said before the first read, which blocks until something is typed; piped or redirected input
    // gets no such line.
    if (ReadsStandardInput(files) && isatty(STDIN_FILENO) == 1) WriteErrorLine(typing);
    return ReadInputLines(files, longest, take);
  }

  int CompareBatch(const CompareCommand& command) override {
    BatchRequest request;
    // JSON wins when both flags are set: the results are then JSON lines, while the input is still
    // parsed as CSV.
    request.format = command.json  ? BatchFormat::kJsonLines
                     : command.csv ? BatchFormat::kCsv
                                   : BatchFormat::kTabSeparated;
    request.csv_input = command.csv;
    request.header = command.header;
    request.files = command.operands;
    if (ReadsStandardInput(request.files) && isatty(STDIN_FILENO) == 1) {
      // Typed at a prompt, the pairs are read until the end of input, which
      // someone new to it would not know how to give.
      WriteErrorLine(command.csv ? kTypingCsvPairs : kTypingPairs);
    }
    return RefusingOutOfMemory("comparing the batch", [&] { return RunBatchCompare(request); });
  }

 private:
  ScriptOutput output_;
};

int CommandUsageError(const CommandEntry& command, std::string_view error) {
  std::string message(command.name);
  message += ": ";
  message += error;
  return ReportUsageError(message, command.name);
}

}  // namespace

const CommandEntry* ScriptingCommandOf(int argc, char** argv) {
  if (argc < 2 || argv == nullptr || argv[1] == nullptr) return nullptr;
  return FindCommand(argv[1]);
}

int RunScriptingCommand(const CommandEntry& command, int argc, char** argv) {
  // Needs `argc` of at least 2, which a non-null answer from ScriptingCommandOf ensures; with
  // less, the range would begin past its end. The views point into `argv`, which must outlive the
  // run.
  const std::vector<std::string_view> words(argv + 2, argv + argc);
  try {
    const Result<OptionWords> read = ReadOptions(words, command.options);
    if (!read) return CommandUsageError(command, read.refusal().text);
    // Declared inside the `try`, so it is destroyed before a handler below runs.
    ProcessIo io;
    if (read->answer == kHelpOptionId) {
      io.out() = CommandHelp(command);
      return io.Finish(kExitOk);
    }
    const Result<int> status = command.run(*read, io);
    if (!status) return CommandUsageError(command, status.refusal().text);
    // Passed on as it is: unlike the help above, nothing here calls Finish for the command.
    return *status;
  } catch (const std::bad_alloc&) {
    // What was gathered for standard output is dropped with the port: what
    // was written are whole lines.
    return OutOfMemory(command.doing);
  } catch (const std::exception& failure) {
    ReportRefusal(std::string("internal error: ") + failure.what());
    return kExitInternal;
  }
}

}  // namespace velquora
