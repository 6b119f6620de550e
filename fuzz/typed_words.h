// The words a scripting command takes, generated as people type them and
// read by the rules the commands document, worked out here on their own:
// names and dates (the dialog's month/day/year and ISO dates, quoted at
// times and padded with blanks), for the fuzz targets of the commands.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/shown_text.h"
#include "dates/calendar_date.h"
#include "frontend/console/cp437.h"
#include "fuzz_check.h"
#include "support/reference_calendar.h"
#include "text_checks.h"

namespace velquora::fuzz {

inline constexpr std::size_t kLongestAnswer = 255;
inline constexpr std::int64_t kLastDay = 16777159;  // 12/31/47686
// A date as someone would type it, near where the calendar's edges are: the
// dialog's month/day/year or an ISO date, at times padded or quoted.
inline std::string TypedDate(FuzzedDataProvider& input) {
  if (input.ConsumeIntegralInRange(0, 7) == 0) return input.ConsumeRandomLengthString(300);
  static constexpr int kYears[][2] = {
      {0, 99}, {1752, 2100}, {9995, 10005}, {47680, 47687}, {0, 99999}};
  const auto& years = kYears[input.ConsumeIntegralInRange(0, 4)];
  const int month = input.ConsumeIntegralInRange(0, 13);
  const int day = input.ConsumeIntegralInRange(0, 32);
  const int year = input.ConsumeIntegralInRange(years[0], years[1]);
  // Fields as the digits a person types, with leading zeros at times.
  auto digits = [&input](int value, int least) {
    std::string text = std::to_string(value);
    const int width = input.ConsumeIntegralInRange(least, least + 1);
    if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), '0');
    return text;
  };
  std::string typed;
  if (input.ConsumeIntegralInRange(0, 2) == 0) {
    typed = digits(year, 4) + '-' + digits(month, 2) + '-' + digits(day, 2);
  } else {
    const char divider = input.ConsumeBool() ? '/' : '-';
    typed = digits(month, 1) + divider + digits(day, 1) + divider + digits(year, 1);
  }
  // Blanks count for nothing but the length.
  if (input.ConsumeIntegralInRange(0, 3) == 0) {
    typed.insert(input.ConsumeIntegralInRange<std::size_t>(0, typed.size()),
                 input.ConsumeIntegralInRange<std::size_t>(0, 300),
                 input.ConsumeBool() ? ' ' : '\t');
  }
  // Quoted as a prompt's answer may be, the closing quote at times missing
  // or followed by more.
  static constexpr std::string_view kAround[][2] = {
      {"", ""}, {"\"", "\""}, {" \"", "\"  "}, {"\"", ""}, {"\"", "\"x"}, {"\n", ""}, {"", ","}};
  const auto& around =
      kAround[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kAround) - 1)];
  return std::string(around[0]) + typed + std::string(around[1]);
}

inline std::string Name(FuzzedDataProvider& input) {
  std::string name = input.ConsumeRandomLengthString(300);
  std::erase(name, '\0');  // a command-line word holds none
  return name;
}

// Dates read as the commands document it, by a rule of this file's own:
// one answer as a prompt takes it (leading blanks skipped, a quoted text
// taken without its quotes and with nothing but blanks after them, a comma
// refused otherwise), its blanks and tabs ignored; then the dialog's
// month/day/year (month 1 to 12, day 1 to 31 counted on from the month's
// first, a year below 100 in the 1900s, an empty or missing one 1900) or
// else an ISO YYYY-MM-DD (or YYYYY-MM-DD) that is a real day; years 1753
// to 47686.

inline bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of a text of digits, past any that a date can hold held at
// one more than that.
inline std::int64_t DigitsValue(std::string_view digits) {
  constexpr std::int64_t kPastAny = 1'000'000;
  std::int64_t value = 0;
  for (const char c : digits)
    value = std::min(kPastAny, value * 10 + (c - '0'));
  return value;
}

// The count the program gives a day, 111 for 1/1/1753, from the tests' own
// civil calendar; a day past its month's last runs on into the next.
inline std::optional<std::int64_t> Counted(const support::CivilDate& date) {
  if (date.year < 1753 || date.year > 47686) return std::nullopt;
  return support::DaysFromCivil(date.year, date.month, 1) + date.day - 1 -
         support::DaysFromCivil(1753, 1, 1) + 111;
}

inline std::optional<std::string> AnswerOf(std::string_view typed) {
  constexpr std::string_view kLeading = " \t\n";
  const std::size_t start = typed.find_first_not_of(kLeading);
  std::string_view item = start == std::string_view::npos ? "" : typed.substr(start);
  if (item.starts_with('"')) {
    item.remove_prefix(1);
    const std::size_t close = item.find('"');
    if (close != std::string_view::npos) {
      if (item.find_first_not_of(kLeading, close + 1) != std::string_view::npos) return {};
      item = item.substr(0, close);
    }
  } else if (item.find(',') != std::string_view::npos) {
    return {};
  }
  std::string answer(item);
  std::erase_if(answer, [](char c) { return c == ' ' || c == '\t'; });
  return answer;
}

// The dialog's reading, which decides whenever it reads the text at all,
// whether or not its year is counted.
inline std::optional<support::CivilDate> DialogDate(std::string_view date) {
  if (date.size() < 5) return std::nullopt;
  const std::size_t first = date.find_first_of("/-");
  if (first == std::string_view::npos) return std::nullopt;
  // A year left out is an empty one, as after a second divider.
  const std::size_t second = std::min(date.find_first_of("/-", first + 1), date.size());
  const std::string_view month = date.substr(0, first),
                         day = date.substr(first + 1, second - first - 1),
                         year = date.substr(std::min(second + 1, date.size()));
  if (!AllDigits(month) || !AllDigits(day) || !AllDigits(year)) return std::nullopt;
  support::CivilDate read{DigitsValue(year), DigitsValue(month), DigitsValue(day)};
  if (read.month < 1 || read.month > 12 || read.day < 1 || read.day > 31) return std::nullopt;
  if (read.year < 100) read.year += 1900;
  return read;
}

inline std::optional<support::CivilDate> IsoDay(std::string_view date) {
  if (date.size() < 10 || date.size() > 11) return std::nullopt;
  const std::size_t year_digits = date.size() - 6;
  if (date[year_digits] != '-' || date[year_digits + 3] != '-') return std::nullopt;
  const std::string_view year = date.substr(0, year_digits),
                         month = date.substr(year_digits + 1, 2),
                         day = date.substr(year_digits + 4);
  if (!AllDigits(year) || !AllDigits(month) || !AllDigits(day)) return std::nullopt;
  const support::CivilDate read{DigitsValue(year), DigitsValue(month), DigitsValue(day)};
  if (read.month < 1 || read.month > 12 || read.day < 1 ||
      read.day > support::DaysInMonth(read.year, static_cast<int>(read.month))) {
    return std::nullopt;
  }
  return read;
}

// The day count of a date that the chart may take, or nothing.
inline std::optional<std::int64_t> CountOf(std::string_view typed) {
  if (typed.size() > kLongestAnswer) return std::nullopt;
  const std::optional<std::string> date = AnswerOf(typed);
  if (!date) return std::nullopt;
  if (const std::optional<support::CivilDate> read = DialogDate(*date)) return Counted(*read);
  if (const std::optional<support::CivilDate> read = IsoDay(*date)) return Counted(*read);
  return std::nullopt;
}

// Valid UTF-8 of characters that code page 437 holds, as many as a prompt
// takes.
inline bool NameTaken(std::string_view name) {
  const std::optional<std::u32string> points = DecodeUtf8(name);
  if (!points || points->size() > kLongestAnswer) return false;
  return std::all_of(points->begin(), points->end(), [](char32_t point) {
    return point < 0x80 || UnicodeToCp437(point).has_value();
  });
}

// The date of a day count by the tests' own calendar (111 is 1/1/1753).
inline support::CivilDate CivilOfCount(std::int64_t day_number) {
  return support::CivilFromDays(day_number - 111 + support::DaysFromCivil(1753, 1, 1));
}

// The same as YYYY-MM-DD (a fifth digit from the year 10000).
inline std::string IsoDateText(std::int64_t day_number) {
  const support::CivilDate date = CivilOfCount(day_number);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(date.year),
                static_cast<int>(date.month), static_cast<int>(date.day));
  return text;
}

// Today as the commands take it when no first day is given.
inline std::string TypedToday(const CalendarDate& today) {
  return std::to_string(today.month) + "/" + std::to_string(today.day) + "/" +
         std::to_string(today.year);
}

// A refusal of a name or date: status 1, and showable once standard error
// shows it.
inline void CheckRefusal(const Refusal& refusal) {
  FUZZ_CHECK(refusal.status == 1, refusal.text);
  FUZZ_CHECK(IsShowable(ShownText(refusal.text)), refusal.text);
}

}  // namespace velquora::fuzz
