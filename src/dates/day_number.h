// The day-number calendar: a date's place on one continuous count of days
// that begins in 1753, so that two counts differ by the days between them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/result.h"
#include "dates/civil.h"
#include "dates/date_parser.h"
#include "dates/typed_date.h"

namespace velquora {

inline constexpr std::string_view kCalendarName = "daynum-r";
inline constexpr std::string_view kTooEarlyText =
    "The year 1753 is the earliest this system works.";
inline constexpr std::string_view kTooLateText = "The year 47686 is the latest this system works.";

// The first and the last year counted, and the counts of their first and
// last days (1/1/1753 and 12/31/47686). Every count in between is below
// 2^24, where a single still holds each whole number.
inline constexpr int kEarliestCountedYear = 1753;
inline constexpr int kLatestCountedYear = 47686;
inline constexpr std::int64_t kFirstCountedDay =
    CivilDayNumber({.year = kEarliestCountedYear, .month = 1, .day = 1});
inline constexpr std::int64_t kLastCountedDay =
    CivilDayNumber({.year = kLatestCountedYear, .month = 12, .day = 31});
static_assert(kLastCountedDay < (std::int64_t{1} << 24));

// The year the calendar counts for a year as typed: 1900 added below 100
// (43 is 1943, 0 is 1900), any other year unchanged.
float WorkingYear(float typed_year);

// The day count of a date, or why its year cannot be counted (kTooEarlyText,
// kTooLateText). Whole-number arithmetic where every value is whole and in
// the counted years, the calendar's single-precision steps elsewhere; the
// two agree wherever both apply.
Result<float> DayNumberOf(const TypedDate& date);

// The two ways of counting, apart, so that they can be compared. By the
// single-precision steps, for any numbers:
Result<float> DayNumberInSingles(const TypedDate& date);
// By whole numbers, the civil calendar's count, for a month 1 to 12, a day
// 1 to 31 and a working year in the counted years, all whole; nothing for
// any other date.
std::optional<std::int64_t> DayNumberInWholes(const TypedDate& date);

// A date counted in whole numbers: its month and day as typed, its year as
// counted (1943 for 43) and as typed, and its day number.
struct WholeCountedDate {
  std::uint32_t month = 0;
  std::uint32_t day = 0;
  std::uint32_t year = 0;
  std::uint32_t day_number = 0;
  std::uint32_t typed_year = 0;
};

// The whole-number way on numbers read whole (see ReadDateInOnePass), into
// `counted`: the same count as DayNumberInWholes, and false for the same
// dates, which DayNumberOf refuses or counts in singles. Inline, with the
// date apart from the answer: the batch counts every date so (see
// ReadPaddedDateInOnePass).
constexpr bool CountWholeDate(const WholeTypedDate& date, WholeCountedDate& counted) {
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return false;
  // 1900 added below 100, by the sign of year - 100 (every year read whole
  // is below 2^31): a test the compiler would make a branch of, which the
  // two-digit years among the others would mispredict.
  const std::uint32_t year = date.year + 1900 * ((date.year - 100) >> 31);
  constexpr auto kEarliest = static_cast<std::uint32_t>(kEarliestCountedYear);
  constexpr auto kLatest = static_cast<std::uint32_t>(kLatestCountedYear);
  if (year < kEarliest || year > kLatest) return false;
  const std::int64_t count = CivilDayNumber({.year = static_cast<int>(year),
                                             .month = static_cast<int>(date.month),
                                             .day = static_cast<int>(date.day)});
  counted = {date.month, date.day, year, static_cast<std::uint32_t>(count), date.year};
  return true;
}

}  // namespace velquora
