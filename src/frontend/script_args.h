// The options of `velquora compare` and `velquora chart`, and what the words
// read against them ask for. A lone "-" is an operand.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "frontend/command_options.h"
#include "frontend/cycle_chart.h"

namespace velquora {

enum ScriptOption : int {
  kOptionHelp,
  kOptionJson,
  kOptionBatch,
  kOptionFrom,
  kOptionDays,
  kOptionWidth
};

inline constexpr OptionEntry kCompareOptions[] = {
    {.name = "help", .id = kOptionHelp, .letter = 'h', .answers = true},
    {.name = "json", .id = kOptionJson},
    {.name = "batch", .id = kOptionBatch},
};

inline constexpr OptionEntry kChartOptions[] = {
    {.name = "help", .id = kOptionHelp, .letter = 'h', .answers = true},
    {.name = "from", .id = kOptionFrom, .value = OptionValue::kRequired},
    {.name = "days", .id = kOptionDays, .value = OptionValue::kRequired},
    {.name = "width", .id = kOptionWidth, .value = OptionValue::kRequired},
};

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

// What the words ask for: the command or its help. Refused (status 2, a line
// without the program's name) for a usage error.
template <typename Command>
struct Parsed {
  Command command;
  bool help = false;
};

Result<Parsed<CompareCommand>> ParseCompare(const OptionWords& words);
Result<Parsed<ChartCommand>> ParseChart(const OptionWords& words);

}  // namespace velquora
