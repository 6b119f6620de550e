#include "frontend/scripting/compare_command.h"

#include <string>

#include "frontend/console/program_exit.h"
#include "frontend/scripting/command_words.h"
#include "frontend/scripting/pair_report.h"

namespace velquora {

Result<CompareCommand> ParseCompare(const OptionWords& words) {
  CompareCommand command;
  for (const OptionUse& option : words.options) {
    switch (static_cast<CompareOption>(option.id)) {
      case CompareOption::kJson: command.json = true; break;
      case CompareOption::kBatch: command.batch = true; break;
      case CompareOption::kCsv: command.csv = true; break;
      case CompareOption::kHeader: command.header = true; break;
    }
  }
  command.operands = words.operands;
  if (command.batch) return command;  // the files to read
  if (command.csv || command.header) {
    return Refusal{std::string("option '--") + (command.csv ? "csv" : "header") +
                   "' goes with '--batch'"};
  }
  if (MaybeRefusal refused = CheckOperandCount(command.operands, {4}, "NAME1 DATE1 NAME2 DATE2")) {
    return *refused;
  }
  return command;
}

int RunCompare(const CompareCommand& command, CommandIo& io) {
  if (command.batch) return io.CompareBatch(command);
  PairReport report;
  const std::vector<std::string_view>& pair = command.operands;
  if (const MaybeRefusal why = report.Compare({pair[0], pair[1], pair[2], pair[3]})) {
    return io.Refuse(*why);
  }
  if (command.json) {
    report.AppendJson(io.out());
    io.out() += '\n';
  } else {
    io.out() = report.PrinterText();
  }
  return io.Finish(kExitOk);
}

}  // namespace velquora
