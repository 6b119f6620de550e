/*
 * Checks DayNumberOf, which turns a month, day and year held as floats into a running day count
 * where 1 January 1753 is 111. Counted unwraps its Result so that each test can compare a plain
 * number or a refusal text. Fixed cases come first, then refused years, then two sweeps that
 * compare the counts with a reference calendar.
 */
#include "dates/day_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "support/reference_calendar.h"

namespace velquora {
namespace {

using support::DaysInMonth;
using support::IsLeap;

// The count, or 0 with the refusal.
struct Count {
  float day_number = 0;
  std::string refusal;
};
// An accepted date leaves the refusal empty. A refused one gives 0, which no counted date can
// give, as counts start at 111.
Count Counted(float month, float day, float year) {
  const Result<float> count = DayNumberOf({month, day, year});
  if (!count) return {0, count.refusal().text};
  return {*count, ""};
}

TEST(DayNumberOf, GivesTheKnownCounts) {
  struct Case {
    float month, day, year;
    float expected;
  };
  // Years 0 to 99 count as 1900 to 1999, so 43 and 1943 both give 69763. A day past its month's
  // end runs on: 30 February 1943 equals 2 March, 69566.
  const Case cases[] = {
      {1, 1, 1753, 111},     {1, 2, 1753, 112},    {12, 31, 1753, 475},  {1, 1, 1754, 476},
      {7, 4, 1776, 8696},    {9, 15, 43, 69763},   {9, 15, 1943, 69763}, {1, 1, 0, 53801},
      {9, 15, 0, 54058},     {2, 28, 1900, 53859}, {3, 1, 1900, 53860},  {2, 29, 1900, 53860},
      {12, 31, 1900, 54165}, {1, 1, 1901, 54166},  {1, 1, 99, 89960},    {12, 31, 1999, 90324},
      {2, 29, 2000, 90384},  {3, 1, 2000, 90385},  {2, 30, 1943, 69566}, {3, 2, 1943, 69566},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.month)) + "/" + std::to_string(int(c.day)) + "/" +
                 std::to_string(int(c.year)));
    const Count count = Counted(c.month, c.day, c.year);
    EXPECT_EQ(count.day_number, c.expected);
    EXPECT_EQ(count.refusal, "");
  }
}

TEST(DayNumberOf, FailsOutsideTheCountedYears) {
  struct Case {
    float year;
    std::string_view explanation;
  };
  // Year 100 is the first not taken as two digits, so it is too early. NaN must be refused as too
  // late.
  const Case cases[] = {
      {1752, kTooEarlyText}, {100, kTooEarlyText},        {-INFINITY, kTooEarlyText},
      {47687, kTooLateText}, {99999999.0f, kTooLateText}, {INFINITY, kTooLateText},
      {NAN, kTooLateText},   {3.4e38f, kTooLateText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(Counted(12, 31, c.year).refusal, c.explanation);
  }
}

TEST(DayNumberOf, CountsEveryDayFrom1753To9999OneAfterAnother) {
  float previous = 110;  // so that 1 January 1753 must come out as 111
  for (int year = 1753; year <= 9999; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= DaysInMonth(year, month); ++day) {
        const float count = Counted(month, day, year).day_number;
        // A refused date also stops the sweep here, since its 0 never follows the previous count.
        if (count != previous + 1) {
          FAIL() << month << "/" << day << "/" << year << " gives " << count << " after "
                 << previous;
        }
        if (year >= 1900 && year <= 1999) {
          // The same day written with two digits.
          ASSERT_EQ(Counted(month, day, year - 1900).day_number, count)
              << month << "/" << day << "/" << year - 1900;
        }
        previous = count;
      }
    }
  }
}

TEST(DayNumberOf, StaysExactUpToTheLatestYear) {
  // Around each year's leap day, for every year the calendar counts, against
  // the test's own count; the last count of all must still fit below 2^24.
  std::int64_t days = 0;  // days from 1 January 1753 to 1 January of `year`
  for (std::int64_t year = 1753; year <= 47686; ++year) {
    const float y = static_cast<float>(year);
    ASSERT_EQ(Counted(1, 1, y).day_number, 111 + days) << year;
    // In 1753 this is 0 + 31 + 28 = 59, so 1 March is 170; a leap year adds one.
    const std::int64_t march1 = days + 31 + DaysInMonth(year, 2);
    ASSERT_EQ(Counted(2, 28, y).day_number, 111 + days + 58) << year;
    ASSERT_EQ(Counted(3, 1, y).day_number, 111 + march1) << year;
    days += IsLeap(year) ? 366 : 365;
  }
  // After the loop, days reaches 1 January 47687, hence the minus 1 below.
  const float last = Counted(12, 31, 47686).day_number;
  EXPECT_EQ(last, 111 + days - 1);
  // From 2^24 on, a float can't hold every whole number, so neighbouring days could share a count.
  EXPECT_LT(last, 16777216.0f);
}

}  // namespace
}  // namespace velquora
