// One person's cycles day by day: for each day, the days alive, the physical,
// emotional and intellectual values as whole percentages of
// 100 sin(2 pi days / length), and the cycles critical that day, those whose
// curve crosses zero during it. A line a day, as tab-separated text, CSV or
// JSON Lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "dates/civil.h"

namespace velquora {

struct CycleDay {
  std::int64_t day_number = 0;
  std::int64_t days_alive = 0;  // 0 on the birth day, never negative
  std::array<int, 3> percents{};
  std::array<bool, 3> critical{};
};

// The day `day_number` of a person born on day `birth`, not before it.
CycleDay CycleDayOf(std::int64_t birth, std::int64_t day_number);

enum class CyclesFormat { kTabSeparated, kCsv, kJsonLines };

// The day's line, without its line end: the date as YYYY-MM-DD, the days
// alive, the three percentages and the critical cycles' names divided by
// commas (empty when none).
void AppendCycleDay(std::string& out, const CycleDay& day, CyclesFormat format);

// The same written into a buffer of kMostCycleDayBytes, returning the end
// of what was written, with the day's date given: for a run of days, whose
// dates step on from the first.
inline constexpr std::size_t kMostCycleDayBytes = 256;
char* WriteCycleDay(char* out, const CycleDay& day, const CivilDate& date, CyclesFormat format);

// A day count's date as YYYY-MM-DD.
std::string IsoDate(std::int64_t day_number);

}  // namespace velquora
