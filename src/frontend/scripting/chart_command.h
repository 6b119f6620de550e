// From the words of `velquora chart` and `velquora cycles` to what they show: the people's names
// and birth dates and the first day read the way the dialog reads them.
#pragma once

#include <cstdint>

#include "common/result.h"
#include "dates/civil.h"
#include "frontend/scripting/cycle_chart.h"
#include "frontend/scripting/script_args.h"

namespace velquora {

struct ChartPlan {
  CycleChart chart;
  std::int64_t first_day = 0;
  int days = 0;
};

// Builds the chart the command asks for, starting on `today` unless it
// names a first day; or why it cannot: a name or date at fault, with the
// text given, or a span past the calendar's end.
Result<ChartPlan> PlanChart(const ChartCommand& command, const CivilDate& today);

// One person's days for `velquora cycles`: from the first day on, none
// before the birth date.
struct CyclesPlan {
  std::int64_t birth_day_number = 0;
  std::int64_t first_day = 0;
  int days = 0;
};
Result<CyclesPlan> PlanCycles(const CyclesCommand& command, const CivilDate& today);

}  // namespace velquora
