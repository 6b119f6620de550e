// The way back from a day count to the date it counts: the inverse of the
// day-number calendar for real dates, for anything that walks the count day
// by day and has to name each day.
#pragma once

#include <cstdint>

#include "dates/date_numbers.h"

namespace velquora {

// A real date, the year in full.
using CalendarDate = MonthDayYear<int>;

// The real date (Gregorian, the year in full) that the calendar counts as
// `day_number`: 111 is 1/1/1753, and every later count the next day. For
// counts from 111 up to that of 12/31/47686.
CalendarDate DateOfDayNumber(std::int64_t day_number);

}  // namespace velquora
