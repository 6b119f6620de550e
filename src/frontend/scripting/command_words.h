// What the scripting commands' words share: an option's whole-number value,
// the count of operands, and the first day of --from and --days, each read
// and refused the same way by every command that takes it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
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

// The day number of a date given as `what` ("date of birth 1"), read as
// every scripting command reads dates; or why not, naming it and the text.
Result<std::int64_t> CountGiven(std::string_view what, std::string_view given);

// The first of `days` days: the date --from gives, or today; refused when
// the days would run past the calendar's last.
Result<std::int64_t> FirstDay(std::optional<std::string_view> from, int days,
                              const CivilDate& today);

}  // namespace velquora
