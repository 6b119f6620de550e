// The words after `velquora compare` and `velquora chart`, read the GNU way:
// options anywhere, `--name VALUE` or `--name=VALUE`, `--` ending the
// options, `-h`/`--help`. Any other word starting with "-" is an unknown
// option; a lone "-" is an operand.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/cycle_chart.h"

namespace velquora {

struct CompareCommand {
  bool json = false;
  bool batch = false;
  std::vector<std::string_view> operands;  // NAME1 DATE1 NAME2 DATE2 unless batch
};

struct ChartCommand {
  std::vector<std::string_view> operands;  // NAME DATE, or NAME DATE NAME DATE
  std::optional<std::string_view> from;    // a date as typed; today when absent
  int days = 29;
  int width = CycleChart::kDefaultWidth;
};

// What the words ask for: the command, its help, or a usage error (one line,
// without the program's name).
template <typename Command>
struct Parsed {
  Command command;
  bool help = false;
  std::string error;
};

Parsed<CompareCommand> ParseCompare(const std::vector<std::string_view>& words);
Parsed<ChartCommand> ParseChart(const std::vector<std::string_view>& words);

}  // namespace velquora
