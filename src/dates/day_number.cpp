#include "dates/day_number.h"

#include <array>
#include <cstddef>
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
constexpr std::array<double, 12> kDaysBeforeMonth = {0,   31,  59,  90,  120, 151,
                                                     181, 212, 243, 273, 304, 334};

// Divisibility is tested on the unrounded quotient, compared with its whole part.
bool DivisibleBy(double year, double k) {
  return year / k == Floor(year / k);
}

bool IsLeapYear(double year) {
  return DivisibleBy(year, 4) && (!DivisibleBy(year, 100) || DivisibleBy(year, 400));
}

// Gregorian leap years from 1 to the whole year `last`, both included.
double LeapYearsThrough(double last) {
  return Floor(last / 4) - Floor(last / 100) + Floor(last / 400);
}

// Leap years from 1753 up to the end value year - 1. A closed form in place of
// a year-by-year loop: a single-precision loop counter stops growing past 2^24,
// and the same count follows for every year the calendar accepts.
double LeapYearsBefore(float year) {
  const float end = StoreSingle(static_cast<double>(year) - 1);
  return LeapYearsThrough(Floor(end)) - LeapYearsThrough(kEarliestYear - 1);
}

double DaysBeforeMonth(float month) {
  for (std::size_t m = 1; m <= kDaysBeforeMonth.size(); ++m) {
    if (month == static_cast<float>(m)) return kDaysBeforeMonth[m - 1];
  }
  return 0;  // the date checker lets no other month through
}

// The calendar in whole numbers: the same sum as the steps below, every
// term exact.
constexpr std::int32_t WholeLeapYearsThrough(std::int32_t last) {
  return last / 4 - last / 100 + last / 400;
}

constexpr bool IsWholeLeapYear(std::int32_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr std::array<std::int32_t, 12> kWholeDaysBeforeMonth = {0,   31,  59,  90,  120, 151,
                                                                181, 212, 243, 273, 304, 334};

constexpr std::int32_t WholeDayNumber(std::int32_t month, std::int32_t day, std::int32_t year) {
  return (year - kEarliestCountedYear) * 365 + 109 +
         (WholeLeapYearsThrough(year - 1) - WholeLeapYearsThrough(kEarliestCountedYear - 1)) +
         kWholeDaysBeforeMonth[static_cast<std::size_t>(month - 1)] +
         (IsWholeLeapYear(year) && month > 2 ? 1 : 0) + day + 1;
}

static_assert(WholeDayNumber(1, 1, kEarliestCountedYear) == kFirstCountedDay);
static_assert(WholeDayNumber(12, 31, kLatestCountedYear) == kLastCountedDay);
static_assert(kLastCountedDay < (1 << 24));

// A whole number from `low` to `high`, as an integer.
std::optional<std::int32_t> WholeIn(float value, std::int32_t low, std::int32_t high) {
  // Written so that a NaN is out of range too.
  const bool in_range = value >= static_cast<float>(low) && value <= static_cast<float>(high);
  if (!in_range) return std::nullopt;
  const auto whole = static_cast<std::int32_t>(value);
  if (static_cast<float>(whole) != value) return std::nullopt;
  return whole;
}

}  // namespace

float WorkingYear(float typed_year) {
  if (typed_year < 100) return StoreSingle(static_cast<double>(typed_year) + 1900);
  return typed_year;
}

Result<float> DayNumberInSingles(const DateNumbers& date) {
  const float year = WorkingYear(date.year);
  if (year < kEarliestYear) return Refusal{std::string(kTooEarlyText)};
  // Written so that a NaN year fails here as well.
  if (!(year <= kLatestYear)) return Refusal{std::string(kTooLateText)};

  float count = StoreSingle((static_cast<double>(year) - kEarliestYear) * kDaysPerYear);
  count = StoreSingle(count + kAfterYears);
  count = StoreSingle(count + LeapYearsBefore(year));
  count = StoreSingle(count + DaysBeforeMonth(date.month));
  if (IsLeapYear(year) && date.month > 2) count = StoreSingle(count + 1.0);
  count = StoreSingle(count + static_cast<double>(date.day));
  count = StoreSingle(count + kAfterDay);
  return count;
}

std::optional<std::int32_t> DayNumberInWholes(const DateNumbers& date) {
  const std::optional<std::int32_t> month = WholeIn(date.month, 1, 12);
  const std::optional<std::int32_t> day = WholeIn(date.day, 1, 31);
  std::optional<std::int32_t> year = WholeIn(date.year, 0, kLatestCountedYear);
  if (!month || !day || !year) return std::nullopt;
  if (*year < 100) *year += 1900;
  if (*year < kEarliestCountedYear) return std::nullopt;
  return WholeDayNumber(*month, *day, *year);
}

Result<float> DayNumberOf(const DateNumbers& date) {
  if (const std::optional<std::int32_t> whole = DayNumberInWholes(date)) {
    return static_cast<float>(*whole);
  }
  return DayNumberInSingles(date);
}

void CountDayNumber(DriverState& state) {
  const Result<float> count = DayNumberOf({state.DateMonth, state.DateDay, state.DateYear});
  if (count) {
    state.DayNumber = *count;
    return;
  }
  state.DateError = std::string(kCalendarName);
  state.DayNumber = 0;
  state.YearRangeText = count.refusal().text;
}

}  // namespace velquora
