// What the scripting commands' words share: an option's whole-number value,
// the count of operands, the dates given and the first day of --from and
// --days, each read and refused the same way by every command that takes it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "dates/civil.h"

namespace velquora {

// The most days --days takes.
inline constexpr int kMostDays = 100000;

// The value of option `--NAME` as a whole number from `low` to `high`,
// digits only; refused naming the option, the range and the text given.
Result<int> WholeOptionValue(std::string_view name, std::string_view text, int low, int high);

// Refused unless the operands are as many as one of `counts` allows (the
// largest last); `expected` names them ("NAME DATE").
MaybeRefusal CheckOperandCount(const std::vector<std::string_view>& operands,
                               std::initializer_list<std::size_t> counts,
                               std::string_view expected);

// A date given to a command, counted: its day number, the note on what it
// was read as where that may not be what was meant (see date_notes.h;
// empty otherwise), for standard error, and whether it was written month
// first, as the dialog reads dates: a refusal names the day in the form it
// was given, YYYY-MM-DD otherwise (an ISO date, or today, which was not
// typed).
struct GivenDay {
  std::int64_t day_number = 0;
  std::string note;
  bool month_first = false;
};

// A date given as `what` ("date of birth 1"), read as every scripting
// command reads dates; or why not, naming it and the text.
Result<GivenDay> CountGiven(std::string_view what, std::string_view given);

// A day given to --from or --on: a date as CountGiven reads it, or `today`,
// `today+N` or `today-N`, N days after or before `today` (the local date;
// the letters in any case, blanks ignored).
Result<GivenDay> DayGiven(std::string_view what, std::string_view given, const CivilDate& today);

// The first of `days` days: the day --from gives, or today; refused when
// the days would run past the calendar's last.
Result<GivenDay> FirstDay(std::optional<std::string_view> from, int days, const CivilDate& today);

// Refused when the first day asked for comes before a date of birth (`whose`:
// "the date of birth", "date of birth 2"), where the cycles have not begun.
MaybeRefusal CheckNotBeforeBirth(const GivenDay& first_day, const GivenDay& birth,
                                 std::string_view whose);

}  // namespace velquora
