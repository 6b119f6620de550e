#include "dates/civil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "dates/day_number.h"
#include "support/reference_calendar.h"

namespace velquora {

inline void PrintTo(const CivilDate& date, std::ostream* out) {
  *out << date.year << "-" << date.month << "-" << date.day;
}

namespace {

CivilDate Civil(int year, int month, int day) {
  return {.year = year, .month = month, .day = day};
}

TEST(CivilCalendar, KnowsLeapYearsAndMonthLengths) {
  struct Case {
    int year;
    bool leap;
  };
  for (const Case c : {Case{1753, false},
                       {1756, true},
                       {1800, false},
                       {1900, false},
                       {2000, true},
                       {2024, true},
                       {2100, false},
                       {2400, true},
                       {47686, false},
                       {47684, true}}) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(IsLeap(c.year), c.leap);
    EXPECT_EQ(DaysInMonth(c.year, 2), c.leap ? 29 : 28);
  }
  const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int before = 0;
  for (int month = 1; month <= 12; ++month) {
    EXPECT_EQ(DaysInMonth(1943, month), kLengths[month - 1]) << month;
    EXPECT_EQ(DaysBeforeMonth(month), before) << month;
    before += kLengths[month - 1];
  }
  EXPECT_EQ(LeapYearsThrough(1752), 425);  // 438 fourth years, less 17 centuries, and 4
  EXPECT_EQ(LeapYearsThrough(2000) - LeapYearsThrough(1999), 1);
}

TEST(CivilCalendar, GivesTheDayNumbersOfKnownDays) {
  struct Case {
    CivilDate date;
    std::int64_t day_number;
  };
  const Case cases[] = {
      {Civil(1753, 1, 1), 111},         {Civil(1753, 12, 31), 475},  {Civil(1776, 7, 4), 8696},
      {Civil(1900, 2, 28), 53859},      {Civil(1900, 3, 1), 53860},  {Civil(1943, 9, 15), 69763},
      {Civil(1999, 12, 31), 90324},     {Civil(2000, 2, 29), 90384}, {Civil(2000, 3, 1), 90385},
      {Civil(47686, 12, 31), 16777159},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day_number);
    EXPECT_EQ(CivilDayNumber(c.date), c.day_number);
    EXPECT_EQ(CivilDateOf(c.day_number), c.date);
  }
  // A day past its month's end counts on, as the day-number calendar counts
  // a date typed so: 30 February 1943 is 2 March, 31 April is 1 May.
  EXPECT_EQ(CivilDayNumber(Civil(1943, 2, 30)), CivilDayNumber(Civil(1943, 3, 2)));
  EXPECT_EQ(CivilDayNumber(Civil(1900, 2, 29)), CivilDayNumber(Civil(1900, 3, 1)));
  EXPECT_EQ(CivilDayNumber(Civil(1950, 4, 31)), CivilDayNumber(Civil(1950, 5, 1)));
}

// Day by day from 1 January of the year 1 to the end of the year 99999,
// walked by the tests' own month lengths: each day's number is one more
// than the day before's, and comes back to the same date; NextDay steps as
// the walk does. From 1753 to 2200, the day-number calendar's own steps in
// singles, which share nothing with the civil count, give every number too.
TEST(CivilCalendar, NumbersEveryDayOneAfterAnotherAndBack) {
  const std::int64_t first = CivilDayNumber(Civil(1, 1, 1));
  support::CivilDate walked{.year = 1, .month = 1, .day = 1};
  CivilDate stepped = Civil(1, 1, 1);
  for (std::int64_t number = first;; ++number) {
    const CivilDate date = Civil(static_cast<int>(walked.year), static_cast<int>(walked.month),
                                 static_cast<int>(walked.day));
    // Plain comparisons: an assertion a day would be most of the run.
    if (stepped != date || CivilDayNumber(date) != number || CivilDateOf(number) != date) {
      FAIL() << "day " << number << ": walked to " << testing::PrintToString(date)
             << ", stepped to " << testing::PrintToString(stepped) << ", counted as "
             << CivilDayNumber(date) << ", named " << testing::PrintToString(CivilDateOf(number));
    }
    if (date.year >= 1753 && date.year <= 2200) {
      const Result<float> counted =
          DayNumberInSingles({static_cast<float>(date.month), static_cast<float>(date.day),
                              static_cast<float>(date.year)});
      ASSERT_TRUE(counted.ok());
      ASSERT_EQ(*counted, static_cast<float>(number)) << testing::PrintToString(date);
    }
    if (date == Civil(99999, 12, 31)) break;
    walked = support::NextDay(walked);
    stepped = NextDay(stepped);
  }
}

TEST(CivilCalendar, WritesBothFormsWithFixedWidths) {
  struct Case {
    CivilDate date;
    std::string month_first, iso;
  };
  const Case cases[] = {
      {Civil(1943, 9, 15), "09/15/1943", "1943-09-15"},
      {Civil(2000, 12, 1), "12/01/2000", "2000-12-01"},
      {Civil(1753, 1, 1), "01/01/1753", "1753-01-01"},
      {Civil(10000, 1, 1), "01/01/10000", "10000-01-01"},
      {Civil(47686, 12, 31), "12/31/47686", "47686-12-31"},
      {Civil(99999, 12, 31), "12/31/99999", "99999-12-31"},
      {Civil(12, 3, 4), "03/04/0012", "0012-03-04"},
  };
  for (const Case& c : cases) {
    std::string month_first = "x", iso = "y";
    AppendMonthFirstDate(month_first, c.date);
    AppendIsoDate(iso, c.date);
    EXPECT_EQ(month_first, "x" + c.month_first);
    EXPECT_EQ(iso, "y" + c.iso);
    char text[kMostDateChars];
    EXPECT_EQ(std::string(text, WriteIsoDate(text, c.date)), c.iso);
  }
}

}  // namespace
}  // namespace velquora
