// A birth date typed at a prompt, read the way the dialog reads it: the date
// checker first, then the splitter and the calendar, so that a date the
// calendar cannot count is refused at once rather than reported from day 0.
#pragma once

#include <string>
#include <string_view>

#include "common/driver_state.h"

namespace velquora {

struct DateEntry {
  std::string cleaned;  // the checker's copy without blanks and tabs
  std::string refusal;  // "" when accepted, otherwise the line the dialog shows
  bool accepted() const { return refusal.empty(); }
};

// Runs the checker, splitter and calendar on `typed`. When the date is
// accepted, DateMonth, DateDay, DateYear and DayNumber hold its values.
DateEntry EnterDate(DriverState& state, std::string_view typed);

}  // namespace velquora
