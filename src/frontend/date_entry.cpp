#include "frontend/date_entry.h"

#include "dates/date_parser.h"
#include "dates/day_number.h"

namespace velquora {

DateEntry EnterDate(DriverState& state, std::string_view typed) {
  DateEntry entry;
  state.DateText.assign(typed);
  CheckDate(state);
  entry.cleaned = state.DateText;
  if (!state.DateError.empty()) {
    entry.refusal = state.DateError;
    return entry;
  }
  // A date can pass the checker with a year the calendar cannot count; its
  // report would be computed from day 0. The calendar says why instead. It
  // counts the numbers the checker left, which are those a split of the
  // cleaned date gives.
  CountDayNumber(state);
  if (!state.DateError.empty()) entry.refusal = state.YearRangeText;
  return entry;
}

}  // namespace velquora
