// The tests' own proleptic Gregorian calendar, worked out independently of
// the code under test (src/dates), to check its day counts against.
#pragma once

#include <cstdint>

namespace velquora::support {

inline bool IsLeap(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

inline int DaysInMonth(std::int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// The day count of a civil date: days since 1 March of year 0, counted by
// 400-year eras (each 146097 days long).
inline std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era;
}

struct CivilDate {
  std::int64_t year;
  std::int64_t month;
  std::int64_t day;
};

// The civil date of a day count of DaysFromCivil, by the same 400-year eras.
inline CivilDate CivilFromDays(std::int64_t days) {
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t day_of_era = days - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;  // 0 is March
  const std::int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  return {.year = year_of_era + era * 400 + (month <= 2),
          .month = month,
          .day = day_of_year - (153 * shifted_month + 2) / 5 + 1};
}

// The day after `date`, walked by the month lengths.
inline CivilDate NextDay(CivilDate date) {
  if (++date.day > DaysInMonth(date.year, static_cast<int>(date.month))) {
    date.day = 1;
    if (++date.month > 12) date.month = 1, ++date.year;
  }
  return date;
}

}  // namespace velquora::support
