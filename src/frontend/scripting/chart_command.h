// `velquora chart`: the cycles of one or two people drawn a row a day, or as
// an SVG picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "dates/civil.h"
#include "frontend/scripting/command_io.h"
#include "frontend/scripting/cycle_chart.h"
#include "frontend/scripting/option_table.h"

namespace velquora {

enum class ChartOption : int { kFrom, kDays, kWidth, kSvg, kHtml };

struct ChartCommand {
  std::vector<std::string_view> operands;  // NAME DATE, or NAME DATE NAME DATE
  std::optional<std::string_view> from;    // a date as typed; today when absent
  int days = 29;  // unless given, on a terminal as many as fit (see DaysFittingRows)
  int width = CycleChart::kDefaultWidth;  // of the text chart
  bool svg = false;                       // a picture in place of the text
  bool html = false;                      // a page with the picture and a table
  bool days_given = false, width_given = false;
};

// The fewest days a text chart without --days draws on a terminal.
inline constexpr int kFewestFittedDays = 7;

Result<ChartCommand> ParseChart(const OptionWords& words);

struct ChartPlan {
  CycleChart chart;
  std::int64_t first_day = 0;
  int days = 0;
  std::vector<std::string> notes;  // what the dates given were read as
};

// The chart the command asks for, starting on `today` unless it names a
// first day; or why it cannot be drawn: a name or date at fault, with the
// text given, a first day before a birth date, or a span past the
// calendar's end.
Result<ChartPlan> PlanChart(const ChartCommand& command, const CivilDate& today);

// The days a text chart without --days draws on a terminal of `rows`: its
// rows less the heading's (`heading_lines`) and one for the prompt after it,
// and less the footing's (`footing_lines`) when the days are enough to have
// one (more than CycleChart::kRowsWithoutFooting).
int DaysFittingRows(int rows, std::size_t heading_lines, std::size_t footing_lines);

int RunChart(const ChartCommand& command, CommandIo& io);

}  // namespace velquora
