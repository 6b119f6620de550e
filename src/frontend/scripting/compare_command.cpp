/*
 * Parses and runs the comparison of two people. ParseCompare turns option uses into flags and
 * settles which combinations are allowed, so RunCompare can rely on the operands' number.
 * RunCompare hands a batch over whole; otherwise it compares the pair, sends notes on doubtful
 * dates, and then writes JSON or the printed report.
 */
#include "frontend/scripting/compare_command.h"

#include <string>

#include "frontend/console/program_exit.h"
#include "frontend/scripting/command_words.h"
#include "frontend/scripting/date_notes.h"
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
  // Returns before the operand count is checked, because a batch takes any number of files, even
  // none.
  if (command.batch) return command;  // the files to read
  if (command.csv || command.header) {
    // With both options given and no batch, only '--csv' is named.
    return Refusal{std::string("option '--") + (command.csv ? "csv" : "header") +
                   "' goes with '--batch'"};
  }
  // RunCompare indexes words[0] to words[3] unchecked, so exactly four must get through here.
  if (MaybeRefusal refused = CheckOperandCount(command.operands, {4}, "NAME1 DATE1 NAME2 DATE2")) {
    return *refused;
  }
  return command;
}

int RunCompare(const CompareCommand& command, CommandIo& io) {
  if (command.batch) return io.CompareBatch(command);
  const std::vector<std::string_view>& words = command.operands;
  const Result<ComparedPair> pair = ComparePair({words[0], words[1], words[2], words[3]});
  if (!pair) return io.Refuse(pair.refusal());
  const std::string_view dates[] = {pair->given.date1, pair->given.date2};
  // Notes count people from 1, so k = 0 speaks of "date of birth 1". They go through io.Note,
  // apart from the report, which keeps JSON output parseable.
  for (std::size_t k = 0; k < 2; ++k) {
    const TypedDate& typed = pair->dates[k].numbers;
    if (const DateNoteKinds kinds = NoteKindsOf(typed); kinds != 0)
      io.Note(DateNote("date of birth " + std::to_string(k + 1), dates[k], typed, kinds));
  }
  if (command.json) {
    AppendPairJson(io.out(), *pair);
    io.out() += '\n';
  } else {
    io.out() = PairPrinterText(*pair);
  }
  return io.Finish(kExitOk);
}

}  // namespace velquora
