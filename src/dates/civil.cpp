#include "dates/civil.h"

namespace velquora {
namespace {

// The count of 1 March of the year 0, where the arithmetic below starts
// each year in March, so that a leap day falls at the end of its year.
constexpr std::int64_t kMarchOfYear0 = CivilDayNumber({.year = 0, .month = 3, .day = 1});
constexpr std::int64_t kDaysPer400Years = 146097;

static_assert(CivilDayNumber({.year = 1753, .month = 1, .day = 1}) == 111);

// Two digits, of a value from 0 to 99.
char* WriteTwo(char* out, int value) {
  *out++ = static_cast<char>('0' + value / 10);
  *out++ = static_cast<char>('0' + value % 10);
  return out;
}

// Four digits, or five from 10000 on.
char* WriteYear(char* out, int year) {
  if (year >= 10000) *out++ = static_cast<char>('0' + year / 10000);
  out = WriteTwo(out, year / 100 % 100);
  return WriteTwo(out, year % 100);
}

}  // namespace

CivilDate CivilDateOf(std::int64_t day_number) {
  const std::int64_t days = day_number - kMarchOfYear0;  // never negative from the year 1 on
  const std::int64_t era = days / kDaysPer400Years;
  const std::int64_t day_of_era = days - era * kDaysPer400Years;
  // The years of the era before this day's, each counted from March, with
  // the leap days of every fourth, hundredth and four-hundredth of them.
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
  CivilDate date;
  date.day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  date.month =
      static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  date.year = static_cast<int>(year_of_era + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

char* WriteMonthFirstDate(char* out, const CivilDate& date) {
  out = WriteTwo(out, date.month);
  *out++ = '/';
  out = WriteTwo(out, date.day);
  *out++ = '/';
  return WriteYear(out, date.year);
}

char* WriteIsoDate(char* out, const CivilDate& date) {
  out = WriteYear(out, date.year);
  *out++ = '-';
  out = WriteTwo(out, date.month);
  *out++ = '-';
  return WriteTwo(out, date.day);
}

void AppendMonthFirstDate(std::string& out, const CivilDate& date) {
  char text[kMostDateChars];
  out.append(text, WriteMonthFirstDate(text, date));
}

void AppendIsoDate(std::string& out, const CivilDate& date) {
  char text[kMostDateChars];
  out.append(text, WriteIsoDate(text, date));
}

}  // namespace velquora
