// A birth date typed at a prompt, read the way the dialog reads it: the date
// checker first, then the calendar, so that a date the calendar cannot count
// is refused at once rather than reported from day 0.
#pragma once

#include <string_view>

#include "common/result.h"
#include "dates/date_numbers.h"

namespace velquora {

struct CountedDate {
  DateNumbers numbers;  // the year as typed
  float day_number = 0;
};

// The date's numbers and count, or the line the dialog shows: the checker's
// "* * * BAD DATE INPUT * * *" or the calendar's explanation of a year it
// cannot count.
Result<CountedDate> EnterDate(std::string_view typed);

}  // namespace velquora
