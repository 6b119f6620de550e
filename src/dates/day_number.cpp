#include "dates/day_number.h"

#include <string>

#include "common/real.h"

namespace velquora {
namespace {

constexpr double kEarliestYear = kEarliestCountedYear;
// The last year whose every count stays below 2^24, where a single still holds
// each whole number; later years would give counts that are no longer exact.
constexpr double kLatestYear = kLatestCountedYear;
constexpr double kDaysPerYear = 365;
constexpr double kAfterYears = 109;
constexpr double kAfterDay = 1;

// Divisibility is tested on the unrounded quotient, compared with its whole
// part: a whole year is divisible as the civil rule says, a fractional one
// (which no typed date has) by nothing.
bool IsLeapWorkingYear(double year) {
  return year == Floor(year) && IsLeap(static_cast<std::int64_t>(year));
}

// Leap years from 1753 up to the end value year - 1. A closed form in place of
// a year-by-year loop: a single-precision loop counter stops growing past 2^24,
// and the same count follows for every year the calendar accepts.
double LeapYearsBefore(float year) {
  const float end = StoreSingle(static_cast<double>(year) - 1);
  return static_cast<double>(LeapYearsThrough(static_cast<std::int64_t>(Floor(end))) -
                             LeapYearsThrough(kEarliestCountedYear - 1));
}

double DaysBeforeMonthOf(float month) {
  if (const std::optional<std::int64_t> whole = WholeIn(month, 1, 12)) {
    return DaysBeforeMonth(static_cast<int>(*whole));
  }
  return 0;  // the date checker lets no other month through
}

}  // namespace

float WorkingYear(float typed_year) {
  if (typed_year < 100) return StoreSingle(static_cast<double>(typed_year) + 1900);
  return typed_year;
}

Result<float> DayNumberInSingles(const TypedDate& date) {
  const float year = WorkingYear(date.year);
  if (year < kEarliestYear) return Refusal{std::string(kTooEarlyText)};
  // Written so that a NaN year fails here as well.
  if (!(year <= kLatestYear)) return Refusal{std::string(kTooLateText)};

  float count = StoreSingle((static_cast<double>(year) - kEarliestYear) * kDaysPerYear);
  count = StoreSingle(count + kAfterYears);
  count = StoreSingle(count + LeapYearsBefore(year));
  count = StoreSingle(count + DaysBeforeMonthOf(date.month));
  if (IsLeapWorkingYear(year) && date.month > 2) count = StoreSingle(count + 1.0);
  count = StoreSingle(count + static_cast<double>(date.day));
  count = StoreSingle(count + kAfterDay);
  return count;
}

std::optional<std::int64_t> DayNumberInWholes(const TypedDate& date) {
  const std::optional<std::int64_t> month = WholeIn(date.month, 1, 12);
  const std::optional<std::int64_t> day = WholeIn(date.day, 1, 31);
  const std::optional<std::int64_t> year = WholeIn(date.year, 0, kLatestCountedYear);
  if (!month || !day || !year) return std::nullopt;
  WholeCountedDate counted;
  if (!CountWholeDate({static_cast<std::uint32_t>(*month), static_cast<std::uint32_t>(*day),
                       static_cast<std::uint32_t>(*year)},
                      counted)) {
    return std::nullopt;
  }
  return counted.day_number;
}

Result<float> DayNumberOf(const TypedDate& date) {
  if (const std::optional<std::int64_t> whole = DayNumberInWholes(date)) {
    return static_cast<float>(*whole);
  }
  return DayNumberInSingles(date);
}

}  // namespace velquora
