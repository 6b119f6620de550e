// The options of `velquora compare` and `velquora chart`, and what the words
// read against them ask for. A lone "-" is an operand.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "frontend/scripting/command_options.h"
#include "frontend/scripting/cycle_chart.h"
#include "frontend/scripting/cycle_days.h"

namespace velquora {

enum ScriptOption : int {
  kOptionHelp,
  kOptionJson,
  kOptionBatch,
  kOptionFrom,
  kOptionDays,
  kOptionWidth,
  kOptionCsv,
  kOptionHeader,
  kOptionSvg
};

inline constexpr OptionEntry kCompareOptions[] = {
    {.name = "help", .id = kOptionHelp, .letter = 'h', .answers = true},
    {.name = "json", .id = kOptionJson},
    {.name = "batch", .id = kOptionBatch},
    {.name = "csv", .id = kOptionCsv},
    {.name = "header", .id = kOptionHeader},
};

inline constexpr OptionEntry kChartOptions[] = {
    {.name = "help", .id = kOptionHelp, .letter = 'h', .answers = true},
    {.name = "from", .id = kOptionFrom, .value = OptionValue::kRequired},
    {.name = "days", .id = kOptionDays, .value = OptionValue::kRequired},
    {.name = "width", .id = kOptionWidth, .value = OptionValue::kRequired},
    {.name = "svg", .id = kOptionSvg},
};

inline constexpr OptionEntry kCyclesOptions[] = {
    {.name = "help", .id = kOptionHelp, .letter = 'h', .answers = true},
    {.name = "from", .id = kOptionFrom, .value = OptionValue::kRequired},
    {.name = "days", .id = kOptionDays, .value = OptionValue::kRequired},
    {.name = "json", .id = kOptionJson},
    {.name = "csv", .id = kOptionCsv},
};

struct CompareCommand {
  bool json = false;
  bool batch = false;
  bool csv = false;     // batch lines as CSV, in and (unless json) out
  bool header = false;  // the batch input's first line is a header
  // NAME1 DATE1 NAME2 DATE2, or with batch the files to read ("-" for
  // standard input; none: standard input).
  std::vector<std::string_view> operands;
};

struct ChartCommand {
  std::vector<std::string_view> operands;  // NAME DATE, or NAME DATE NAME DATE
  std::optional<std::string_view> from;    // a date as typed; today when absent
  int days = 29;
  int width = CycleChart::kDefaultWidth;  // of the text chart
  bool svg = false;                       // a picture in place of the text
};

struct CyclesCommand {
  std::string_view name, date;
  std::optional<std::string_view> from;  // a date as typed; today when absent
  int days = 29;
  CyclesFormat format = CyclesFormat::kTabSeparated;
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
Result<Parsed<CyclesCommand>> ParseCycles(const OptionWords& words);

}  // namespace velquora
