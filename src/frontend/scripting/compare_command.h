// `velquora compare`: one pair given as words, or with --batch a pair a
// line from files.
#pragma once

#include <string_view>
#include <vector>

#include "common/result.h"
#include "frontend/scripting/command_io.h"
#include "frontend/scripting/option_table.h"

namespace velquora {

enum class CompareOption : int { kJson, kBatch, kCsv, kHeader };

struct CompareCommand {
  bool json = false;
  bool batch = false;
  bool csv = false;     // batch lines as CSV, in and (unless json) out
  bool header = false;  // the batch input's first line is a header
  // NAME1 DATE1 NAME2 DATE2, or with batch the files to read ("-" for
  // standard input; none: standard input).
  std::vector<std::string_view> operands;
};

// The command the words ask for, or the usage error they make.
Result<CompareCommand> ParseCompare(const OptionWords& words);

// Prints the pair's report (or with json its figures), or runs the batch.
int RunCompare(const CompareCommand& command, CommandIo& io);

}  // namespace velquora
