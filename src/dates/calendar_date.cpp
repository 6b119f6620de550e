#include "dates/calendar_date.h"

namespace velquora {
namespace {

// The calendar's count of 1/1/1753, and the same day counted from 1 March of
// the year 0, where the arithmetic below starts each year in March so that
// the leap day falls at the end of it.
constexpr std::int64_t kFirstCountedDay = 111;
constexpr std::int64_t kFirstDayFromMarchOfYear0 = 640211;
constexpr std::int64_t kDaysPer400Years = 146097;

}  // namespace

CalendarDate DateOfDayNumber(std::int64_t day_number) {
  const std::int64_t days = day_number - kFirstCountedDay + kFirstDayFromMarchOfYear0;
  const std::int64_t era = days / kDaysPer400Years;  // never negative for counted days
  const std::int64_t day_of_era = days - era * kDaysPer400Years;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
  CalendarDate date;
  date.day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  date.month =
      static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  date.year = static_cast<int>(year_of_era + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

}  // namespace velquora
