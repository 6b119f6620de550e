#include "dates/day_number.h"

#include <array>
#include <string>

#include "common/real.h"

namespace velquora {
namespace {

constexpr double kEarliestYear = 1753;
// The last year whose every count stays below 2^24, where a single still holds
// each whole number; later years would give counts that are no longer exact.
constexpr double kLatestYear = 47686;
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

void Fail(DriverState& state, std::string_view explanation) {
  state.DateError = std::string(kCalendarName);
  state.DayNumber = 0;
  state.YearRangeText = std::string(explanation);
}

}  // namespace

float WorkingYear(float typed_year) {
  if (typed_year < 100) return StoreSingle(static_cast<double>(typed_year) + 1900);
  return typed_year;
}

void CountDayNumber(DriverState& state) {
  const float year = WorkingYear(state.DateYear);
  if (year < kEarliestYear) return Fail(state, kTooEarlyText);
  // Written so that a NaN year fails here as well.
  if (!(year <= kLatestYear)) return Fail(state, kTooLateText);

  float count = StoreSingle((static_cast<double>(year) - kEarliestYear) * kDaysPerYear);
  count = StoreSingle(count + kAfterYears);
  count = StoreSingle(count + LeapYearsBefore(year));
  count = StoreSingle(count + DaysBeforeMonth(state.DateMonth));
  if (IsLeapYear(year) && state.DateMonth > 2) count = StoreSingle(count + 1.0);
  count = StoreSingle(count + static_cast<double>(state.DateDay));
  count = StoreSingle(count + kAfterDay);
  state.DayNumber = count;
}

}  // namespace velquora
