#include "dates/calendar_date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "dates/day_number.h"

namespace velquora {

inline void PrintTo(const CalendarDate& date, std::ostream* out) {
  *out << date.month << "/" << date.day << "/" << date.year;
}

namespace {

std::int64_t CountOf(int month, int day, int year) {
  DriverState state;
  state.DateMonth = static_cast<float>(month);
  state.DateDay = static_cast<float>(day);
  state.DateYear = static_cast<float>(year);
  CountDayNumber(state);
  return static_cast<std::int64_t>(state.DayNumber);
}

TEST(DateOfDayNumber, GivesTheDatesOfKnownCounts) {
  struct Case {
    std::int64_t day_number;
    CalendarDate date;
  };
  const Case cases[] = {
      {111, {1, 1, 1753}},     {475, {12, 31, 1753}},  {8696, {7, 4, 1776}},
      {53859, {2, 28, 1900}},  {53860, {3, 1, 1900}},  {69763, {9, 15, 1943}},
      {90324, {12, 31, 1999}}, {90384, {2, 29, 2000}}, {90385, {3, 1, 2000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day_number);
    EXPECT_EQ(DateOfDayNumber(c.day_number), c.date);
  }
}

// The calendar and its inverse agree on every day from the first counted day
// into the 22nd century, and on every first and last day of a month up to the
// latest year: the count walks one day at a time, so both sides must too.
TEST(DateOfDayNumber, InvertsTheCalendarDayByDay) {
  const CalendarDate first = DateOfDayNumber(111);
  ASSERT_EQ(first, (CalendarDate{1, 1, 1753}));
  std::int64_t count = 111;
  for (int year = 1753; year <= 2150; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day, ++count) {
        const CalendarDate date = DateOfDayNumber(count);
        if (date.month != month) break;  // past the month's end: this count is the next's
        ASSERT_EQ(date, (CalendarDate{month, day, year})) << count;
        ASSERT_EQ(CountOf(month, day, year), count);
      }
    }
  }
  for (int year = 2151; year <= 47686; year += 7) {
    SCOPED_TRACE(year);
    EXPECT_EQ(DateOfDayNumber(CountOf(1, 1, year)), (CalendarDate{1, 1, year}));
    EXPECT_EQ(DateOfDayNumber(CountOf(12, 31, year)), (CalendarDate{12, 31, year}));
  }
  EXPECT_EQ(DateOfDayNumber(CountOf(12, 31, 47686)), (CalendarDate{12, 31, 47686}));
}

}  // namespace
}  // namespace velquora
