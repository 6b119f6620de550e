#include "platform/scripting/command_run.h"

#include <ctime>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/scripting/compare_command.h"
#include "platform/option_reader.h"
#include "platform/script_output.h"
#include "platform/scripting/batch_input.h"
#include "platform/scripting/line_input.h"

namespace velquora {
namespace {

// The command's words on the real process: standard output and error, the
// clock, the input files, and the batch's files and threads.
class ProcessIo final : public CommandIo {
 public:
  std::string& out() override { return output_.text(); }
  bool FlushIfFull() override { return output_.FlushIfFull(); }
  int Finish(int status) override { return output_.Finish(status); }
  int Refuse(const Refusal& why) override { return ReportRefusal(why.text); }

  CivilDate Today() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {.year = local.tm_year + 1900, .month = local.tm_mon + 1, .day = local.tm_mday};
  }

  bool ReadLines(const std::vector<std::string_view>& files, std::size_t longest,
                 const std::function<bool(const InputLine&)>& take) override {
    return ReadInputLines(files, longest, take);
  }

  int CompareBatch(const CompareCommand& command) override {
    BatchRequest request;
    request.format = command.json  ? BatchFormat::kJsonLines
                     : command.csv ? BatchFormat::kCsv
                                   : BatchFormat::kTabSeparated;
    request.csv_input = command.csv;
    request.header = command.header;
    request.files = command.operands;
    return RunBatchCompare(request);
  }

 private:
  ScriptOutput output_;
};

int CommandUsageError(const CommandSpec& command, std::string_view error) {
  std::string message(command.name);
  message += ": ";
  message += error;
  return ReportUsageError(message);
}

}  // namespace

const CommandSpec* ScriptingCommandOf(int argc, char** argv) {
  if (argc < 2 || argv == nullptr || argv[1] == nullptr) return nullptr;
  return FindCommand(argv[1]);
}

int RunScriptingCommand(const CommandSpec& command, int argc, char** argv) {
  const std::vector<std::string_view> words(argv + 2, argv + argc);
  try {
    const Result<OptionWords> read = ReadOptions(words, command.options);
    if (!read) return CommandUsageError(command, read.refusal().text);
    ProcessIo io;
    if (read->answer == kHelpOptionId) {
      io.out() = CommandHelp(command);
      return io.Finish(kExitOk);
    }
    const Result<int> status = command.run(*read, io);
    if (!status) return CommandUsageError(command, status.refusal().text);
    return *status;
  } catch (const std::exception& failure) {
    ReportRefusal(std::string("internal error: ") + failure.what());
    return kExitInternal;
  }
}

}  // namespace velquora
