// `velquora day`: one person's cycles on one day, and when each cycle's
// next critical day, high and low come.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "dates/civil.h"
#include "frontend/scripting/command_io.h"
#include "frontend/scripting/option_table.h"

namespace velquora {

enum class DayOption : int { kOn, kJson };

struct DayCommand {
  std::string_view name, date;
  std::optional<std::string_view> on;  // a day as --from takes it; today when absent
  bool json = false;
};

Result<DayCommand> ParseDay(const OptionWords& words);

// The person and the day, not before the birth date; and the notes on
// what the dates given were read as.
struct DayPlan {
  std::string name;  // code-page-437 codes
  std::int64_t birth_day_number = 0;
  std::int64_t day_number = 0;
  std::vector<std::string> notes;
};
Result<DayPlan> PlanDay(const DayCommand& command, const CivilDate& today);

int RunDay(const DayCommand& command, CommandIo& io);

}  // namespace velquora
