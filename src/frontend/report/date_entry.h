// A birth date typed at a prompt, read the way the dialog reads it: the date
// checker first, then the calendar, so that a date the calendar cannot count
// is refused at once rather than reported from day 0.
#pragma once

#include <string_view>

#include "common/result.h"
#include "dates/typed_date.h"

namespace velquora {

// A birth date read and counted.
struct CountedDate {
  TypedDate numbers;  // the year as typed
  float day_number = 0;
  // The answer the date was read from, as the dialog's prompt keeps it
  // (blanks aside, which the dialog's birth date drops): points into the
  // text given.
  std::string_view item;
};

// The date as typed at the dialog's prompt, or the line the dialog shows:
// the checker's "* * * BAD DATE INPUT * * *" or the calendar's explanation
// of a year it cannot count.
Result<CountedDate> EnterDate(std::string_view typed);

// A date given to a scripting command: its item taken as the dialog's
// prompt takes it (quotes, a comma refused), then read as the dialog reads
// it or, failing that, as an ISO date (YYYY-MM-DD). A refusal says what is
// wrong ("there is no month 13") where the dialog would only ask again.
Result<CountedDate> ReadScriptDate(std::string_view given);

// Whether ReadScriptDate reads `given` as an ISO date: one the dialog's
// reading does not take, written YYYY-MM-DD.
bool GivenAsIsoDate(std::string_view given);

}  // namespace velquora
