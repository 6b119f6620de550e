// The civil calendar: the Gregorian rules, said once, for everything that
// names a real day (the day-number calendar's whole-number path, the reasons
// a date is refused, the chart's and the cycles' dates, today and the days
// after it). Every function holds for any year from 1 to 99999, beyond the
// 1753 to 47686 that the day-number calendar counts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velquora {

// A real day, its year in full (1943, never 43) and its day one its month
// has. (What a person types is a TypedDate: a year as typed, a day up to 31
// in any month.)
struct CivilDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to DaysInMonth(year, month)
  auto operator<=>(const CivilDate&) const = default;
};

// Divisible by 4, except a year divisible by 100 and not by 400: 1900 is a
// common year, 2000 a leap year.
constexpr bool IsLeap(std::int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The leap years from the year 1 to `last`, both included.
constexpr std::int64_t LeapYearsThrough(std::int64_t last) {
  return last / 4 - last / 100 + last / 400;
}

namespace civil_detail {
inline constexpr std::array<int, 12> kDaysInMonth = {31, 28, 31, 30, 31, 30,
                                                     31, 31, 30, 31, 30, 31};
}  // namespace civil_detail

// The English name of `month` (1 to 12): "January".
constexpr std::string_view MonthName(int month) {
  constexpr std::array<std::string_view, 12> kNames = {
      "January", "February", "March",     "April",   "May",      "June",
      "July",    "August",   "September", "October", "November", "December"};
  return kNames[static_cast<std::size_t>(month - 1)];
}

// The days of `month` (1 to 12) in `year`.
constexpr int DaysInMonth(std::int64_t year, int month) {
  const int days = civil_detail::kDaysInMonth[static_cast<std::size_t>(month - 1)];
  return month == 2 && IsLeap(year) ? days + 1 : days;
}

// The days of a common year before the first of `month` (1 to 12): 0, 31,
// 59, ... 334.
constexpr int DaysBeforeMonth(int month) {
  int days = 0;
  for (int m = 1; m < month; ++m)
    days += DaysInMonth(1, m);
  return days;
}

// The day after `date`.
constexpr CivilDate NextDay(CivilDate date) {
  if (++date.day <= DaysInMonth(date.year, date.month)) return date;
  date.day = 1;
  if (++date.month <= 12) return date;
  date.month = 1;
  ++date.year;
  return date;
}

// Day numbers are the day-number calendar's count: 1 January 1753 is day
// 111, and every day's number is one more than the day before it's. The
// count of a date: its month 1 to 12 and its day from 1 to 31 in any
// month, a day past its month's end counting on into the next month (30
// February 1943 is 2 March 1943), as the day-number calendar counts a date
// typed so.
constexpr std::int64_t CivilDayNumber(const CivilDate& date) {
  // Counted from 1 March of the year 0, each year starting in March, so
  // that a leap day falls at the end of its year.
  // (In arithmetic rather than choices: the batch counts dates of every
  // month in turn, which a branch would mispredict.)
  const bool before_march = date.month <= 2;
  const std::int64_t year = date.year - std::int64_t{before_march};
  const std::int64_t month_from_march = date.month + 9 - 12 * std::int64_t{!before_march};
  const std::int64_t day_of_year = (153 * month_from_march + 2) / 5 + date.day - 1;
  const std::int64_t days = year * 365 + LeapYearsThrough(year) + day_of_year;
  // 1 January 1753 is 640211 days after 1 March of the year 0.
  return days - 640211 + 111;
}

// The date whose count is `day_number`, for every day of the years 1 to
// 99999.
CivilDate CivilDateOf(std::int64_t day_number);

// The two forms dates are written in: a buffer of kMostDateChars holds
// either (a year of five digits); each writer returns the end of what it
// wrote. A year below 1000 is written with leading zeros, to four digits.
inline constexpr std::size_t kMostDateChars = 11;
// mm/dd/yyyy, as the chart writes it: 09/15/1943.
char* WriteMonthFirstDate(char* out, const CivilDate& date);
// YYYY-MM-DD (ISO 8601), as scripts exchange dates: 1943-09-15.
char* WriteIsoDate(char* out, const CivilDate& date);

void AppendMonthFirstDate(std::string& out, const CivilDate& date);
void AppendIsoDate(std::string& out, const CivilDate& date);

}  // namespace velquora
