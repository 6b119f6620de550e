// A birth date's three numbers as the date checker reads them: the month,
// the day of the month and the year as typed (43 stays 43).
#pragma once

namespace velquora {

struct DateNumbers {
  float month = 0;
  float day = 0;
  float year = 0;
  bool operator==(const DateNumbers&) const = default;
};

}  // namespace velquora
