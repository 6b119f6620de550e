// The day-number calendar: a date's place on one continuous count of days
// that begins in 1753, so that two counts differ by the days between them.
#pragma once

#include <string_view>

#include "common/driver_state.h"

namespace velquora {

inline constexpr std::string_view kCalendarName = "daynum-r";
inline constexpr std::string_view kTooEarlyText =
    "The year 1753 is the earliest this system works.";
inline constexpr std::string_view kTooLateText = "The year 47686 is the latest this system works.";

// The year the calendar counts for a year as typed: 1900 added below 100
// (43 is 1943, 0 is 1900), any other year unchanged.
float WorkingYear(float typed_year);

// Reads DateMonth, DateDay and DateYear; writes DayNumber. When the working
// year cannot be counted it sets DateError to "daynum-r", DayNumber to 0 and
// YearRangeText to the explanation; otherwise DateError keeps its value.
void CountDayNumber(DriverState& state);

}  // namespace velquora
