// `velquora cycles`: one person's cycles day by day.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "dates/civil.h"
#include "frontend/scripting/command_io.h"
#include "frontend/scripting/cycle_days.h"
#include "frontend/scripting/option_table.h"

namespace velquora {

enum class CyclesOption : int { kFrom, kDays, kJson, kCsv, kHeader };

struct CyclesCommand {
  std::string_view name, date;
  std::optional<std::string_view> from;  // a date as typed; today when absent
  int days = 29;
  CyclesFormat format = CyclesFormat::kTabSeparated;
  bool header = false;  // a header line first (not with JSON Lines)
};

Result<CyclesCommand> ParseCycles(const OptionWords& words);

// One person's days: from the first day on, none before the birth date;
// and the notes on what the dates given were read as.
struct CyclesPlan {
  std::int64_t birth_day_number = 0;
  std::int64_t first_day = 0;
  int days = 0;
  std::vector<std::string> notes;
};
Result<CyclesPlan> PlanCycles(const CyclesCommand& command, const CivilDate& today);

int RunCycles(const CyclesCommand& command, CommandIo& io);

}  // namespace velquora
