// A date's three numbers as the date checker reads them from what was
// typed: the month (1 to 12), the day (1 to 31, in any month) and the year
// as typed (43 stays 43; the calendar decides it means 1943), each in the
// program's arithmetic. (A real day, its year in full, is a CivilDate.)
#pragma once

namespace velquora {

struct TypedDate {
  float month = 0;
  float day = 0;
  float year = 0;
  bool operator==(const TypedDate&) const = default;
};

}  // namespace velquora
