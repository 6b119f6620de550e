#include "frontend/scripting/chart_command.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dates/day_number.h"
#include "frontend/console/input_item.h"
#include "frontend/report/date_entry.h"
#include "frontend/scripting/cycle_days.h"
#include "frontend/scripting/script_text.h"

namespace velquora {
namespace {

// The day count of a date as typed, or why it cannot be counted; a date
// longer than a prompt takes is refused as the dialog and compare refuse it.
Result<std::int64_t> CountTyped(std::string_view what, std::string_view typed) {
  if (typed.size() > kMaxAnswerLength) {
    return NamedRefusal(what, typed, TooLongForAnAnswer(typed.size()));
  }
  const Result<ScriptDate> date = ReadScriptDate(typed);
  if (!date) return NamedRefusal(what, typed, date.refusal().text);
  return static_cast<std::int64_t>(date->counted.day_number);
}

std::string TypedToday(const CivilDate& today) {
  return std::to_string(today.month) + "/" + std::to_string(today.day) + "/" +
         std::to_string(today.year);
}

// The first of `days` days: the date given, or today; refused when the days
// would run past the calendar's last.
Result<std::int64_t> FirstDay(std::optional<std::string_view> from, int days,
                              const CivilDate& today) {
  const std::string typed_first = from ? std::string(*from) : TypedToday(today);
  const Result<std::int64_t> first_day =
      CountTyped(from ? "--from date" : "today's date", typed_first);
  if (!first_day) return first_day.refusal();
  if (*first_day + days - 1 > kLastCountedDay) {
    return Refusal{std::to_string(days) + " days from " + ChartDate(*first_day) + " run past " +
                   ChartDate(kLastCountedDay) + ", the latest day this system counts"};
  }
  return *first_day;
}

}  // namespace

Result<ChartPlan> PlanChart(const ChartCommand& command, const CivilDate& today) {
  std::vector<ChartPerson> people;
  for (std::size_t at = 0; at + 1 < command.operands.size(); at += 2) {
    const int number = static_cast<int>(at / 2 + 1);
    Result<std::string> name = TakeName(number, command.operands[at]);
    if (!name) return name.refusal();
    const Result<std::int64_t> birth =
        CountTyped("date of birth " + std::to_string(number), command.operands[at + 1]);
    if (!birth) return birth.refusal();
    people.push_back({std::move(*name), *birth});
  }
  const Result<std::int64_t> first_day = FirstDay(command.from, command.days, today);
  if (!first_day) return first_day.refusal();
  const std::int64_t last_day = *first_day + std::max(command.days, 1) - 1;
  return ChartPlan{CycleChart(std::move(people), *first_day, command.width, last_day), *first_day,
                   command.days};
}

Result<CyclesPlan> PlanCycles(const CyclesCommand& command, const CivilDate& today) {
  if (Result<std::string> name = TakeName(1, command.name); !name) return name.refusal();
  const Result<std::int64_t> birth = CountTyped("date of birth", command.date);
  if (!birth) return birth.refusal();
  const Result<std::int64_t> first_day = FirstDay(command.from, command.days, today);
  if (!first_day) return first_day.refusal();
  if (*first_day < *birth) {
    return Refusal{"the first day, " + IsoDate(*first_day) + ", is before the date of birth, " +
                   IsoDate(*birth) + ": the cycles start on the day of birth"};
  }
  return CyclesPlan{*birth, *first_day, command.days};
}

}  // namespace velquora
