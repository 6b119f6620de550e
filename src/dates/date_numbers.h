// A date's three numbers: the month, the day of the month and the year.
#pragma once

namespace velquora {

template <typename Number>
struct MonthDayYear {
  Number month = 0;
  Number day = 0;
  Number year = 0;
  bool operator==(const MonthDayYear&) const = default;
};

// A birth date's numbers as the date checker reads them: the year as typed
// (43 stays 43), in the program's arithmetic.
using DateNumbers = MonthDayYear<float>;

}  // namespace velquora
