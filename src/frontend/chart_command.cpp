/*
 * Turns pairs of name and birth date, plus a start date, into a chart plan or the text saying why
 * there is none. Each date, today's included, goes as typed text through EnterDate and comes back
 * as a day count in one shared DriverState. The first refusal ends the work, and the plan is
 * filled only after the last check.
 */
#include "frontend/chart_command.h"

#include <vector>

#include "common/driver_state.h"
#include "frontend/date_entry.h"
#include "frontend/script_text.h"

namespace velquora {
namespace {

// The last day the calendar counts.
constexpr std::string_view kLatestDate = "12/31/47686";

// The day count of a date as typed; "" or why it cannot be counted.
std::string CountTyped(DriverState& state, std::string_view what, std::string_view typed,
                       std::int64_t& day_number) {
  const DateEntry entry = EnterDate(state, typed);
  if (!entry.accepted()) return Refusal(what, typed, entry.refusal);
  // Copied out at once, since later dates use the same state; counts below 2^24 are exact in a
  // float.
  day_number = static_cast<std::int64_t>(state.DayNumber);
  return "";
}

std::string TypedToday(const CalendarDate& today) {
  return std::to_string(today.month) + "/" + std::to_string(today.day) + "/" +
         std::to_string(today.year);
}

}  // namespace

std::string PlanChart(const ChartCommand& command, const CalendarDate& today,
                      std::optional<ChartPlan>& plan) {
  DriverState state;
  std::vector<ChartPerson> people;
  // Name, then date: at = 2 gives person 2. An odd operand at the end is not read.
  for (std::size_t at = 0; at + 1 < command.operands.size(); at += 2) {
    const int number = static_cast<int>(at / 2 + 1);
    ChartPerson person;
    std::string why = TakeName(number, command.operands[at], person.name);
    if (why.empty()) {
      why = CountTyped(state, "date of birth " + std::to_string(number), command.operands[at + 1],
                       person.birth_day_number);
    }
    if (!why.empty()) return why;
    people.push_back(std::move(person));
  }
  std::int64_t first_day = 0;
  const std::string typed_first = command.from ? std::string(*command.from) : TypedToday(today);
  std::string refused =
      CountTyped(state, command.from ? "--from date" : "today's date", typed_first, first_day);
  if (!refused.empty()) return refused;
  std::int64_t latest_day = 0;
  CountTyped(state, "latest date", kLatestDate, latest_day);
  // The first day counts as one of the days: from 16777159, the latest count, 1 day fits, but 2
  // would end on 16777160.
  if (first_day + command.days - 1 > latest_day) {
    return std::to_string(command.days) + " days from " + ChartDate(first_day) + " run past " +
           ChartDate(latest_day) + ", the latest day this system counts";
  }
  plan.emplace(
      ChartPlan{CycleChart(std::move(people), first_day, command.width), first_day, command.days});
  return "";
}

}  // namespace velquora
