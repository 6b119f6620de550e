// The words a scripting command takes, generated as people type them and
// read by the rules the commands document, worked out here on their own:
// names and dates (the dialog's month/day/year and ISO dates, quoted at
// times and padded with blanks; today, today+N and today-N where a first
// day is asked for), what a date was read as where that may not be what was
// meant, and the refusals, for the fuzz targets of the commands.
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
#include <vector>

#include "common/result.h"
#include "common/shown_text.h"
#include "dates/civil.h"
#include "frontend/console/cp437.h"
#include "fuzz_check.h"
#include "support/reference_calendar.h"
#include "text_checks.h"

namespace velquora::fuzz {

inline constexpr std::size_t kLongestAnswer = 255;
inline constexpr std::int64_t kFirstDay = 111;      // 1/1/1753
inline constexpr std::int64_t kLastDay = 16777159;  // 12/31/47686

// A first day as someone would name it from today: "today", "Today+7",
// " today - 3", at times with more digits than any span needs or a sign
// left out.
inline std::string TypedFromToday(FuzzedDataProvider& input) {
  static constexpr std::string_view kToday[] = {"today", "TODAY", "Today", "to day", "tod"};
  std::string typed(kToday[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kToday) - 1)]);
  static constexpr std::string_view kSigns[] = {"", "+", "-", " + ", "-\t", "*", "+-"};
  const std::string_view sign =
      kSigns[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kSigns) - 1)];
  if (sign.empty()) return typed;
  typed += sign;
  // Near today, across the whole calendar, or past what is read.
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0: typed += std::to_string(input.ConsumeIntegralInRange(0, 400)); break;
    case 1: typed += std::to_string(input.ConsumeIntegralInRange(0, 17'000'000)); break;
    case 2:
      typed += std::to_string(input.ConsumeIntegralInRange<std::int64_t>(0, 9'999'999'999));
      break;
    default: typed += input.ConsumeRandomLengthString(12);
  }
  return typed;
}

// A date as someone would type it, near where the calendar's edges are: the
// dialog's month/day/year or an ISO date, at times padded or quoted; now and
// then a day named from today, which only a first day takes.
inline std::string TypedDate(FuzzedDataProvider& input) {
  const int kind = input.ConsumeIntegralInRange(0, 9);
  if (kind == 0) return input.ConsumeRandomLengthString(300);
  if (kind == 1) return TypedFromToday(input);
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
// to 47686. A year below 100 and a day past its month's end are taken, and
// noted.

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
inline std::int64_t CountOfDay(const support::CivilDate& date) {
  return support::DaysFromCivil(date.year, date.month, 1) + date.day - 1 -
         support::DaysFromCivil(1753, 1, 1) + kFirstDay;
}

inline std::optional<std::int64_t> Counted(const support::CivilDate& date) {
  if (date.year < 1753 || date.year > 47686) return std::nullopt;
  return CountOfDay(date);
}

// The date of a day count by the tests' own calendar (111 is 1/1/1753).
inline support::CivilDate CivilOfCount(std::int64_t day_number) {
  return support::CivilFromDays(day_number - kFirstDay + support::DaysFromCivil(1753, 1, 1));
}

// The same as MM/DD/YYYY, the year in full.
inline std::string MonthFirstText(std::int64_t day_number) {
  const support::CivilDate date = CivilOfCount(day_number);
  char text[40];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", static_cast<int>(date.month),
                static_cast<int>(date.day), static_cast<int>(date.year));
  return text;
}

// The same as YYYY-MM-DD (a fifth digit from the year 10000).
inline std::string IsoDateText(std::int64_t day_number) {
  const support::CivilDate date = CivilOfCount(day_number);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(date.year),
                static_cast<int>(date.month), static_cast<int>(date.day));
  return text;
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
// whether or not its year is counted: the year as typed.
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
  const support::CivilDate read{DigitsValue(year), DigitsValue(month), DigitsValue(day)};
  if (read.month < 1 || read.month > 12 || read.day < 1 || read.day > 31) return std::nullopt;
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

// A text as a message on standard error quotes it: whole up to 100 bytes,
// else its first 80 and its length, cut before a character they would
// split.
inline std::string Quoted(std::string_view text) {
  if (text.size() <= 100) return "'" + std::string(text) + "'";
  // Cut before a character the 80 bytes would split.
  std::size_t cut = 80;
  while (cut > 77 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return "'" + std::string(text.substr(0, cut)) + "...' (" + std::to_string(text.size()) +
         " bytes)";
}

inline constexpr std::string_view kMonthNames[] = {"January",   "February", "March",    "April",
                                                   "May",       "June",     "July",     "August",
                                                   "September", "October",  "November", "December"};

// What a date given as `what` was read as, where that may not be what was
// meant, as the commands document it: a year below 100 counted in the
// 1900s, with the same month and day a century on as the way to say
// another century; a day past its month's end counted on into the next.
// Empty for a date that is what it says.
inline std::string NoteOf(std::string_view what, std::string_view given,
                          const support::CivilDate& typed) {
  const bool two_digit = typed.year < 100;
  const support::CivilDate date{two_digit ? typed.year + 1900 : typed.year, typed.month, typed.day};
  const int month_days = support::DaysInMonth(date.year, static_cast<int>(date.month));
  const bool past_end = date.day > month_days;
  if (!two_digit && !past_end) return "";
  const std::int64_t count = CountOfDay(date);
  std::string note = std::string(what) + " " + Quoted(given) + " is read as " + IsoDateText(count);
  if (past_end) {
    note += ": " + std::string(kMonthNames[date.month - 1]) + " " + std::to_string(date.year) +
            " has " + std::to_string(month_days) +
            " days, and the days past its end count on into " +
            std::string(kMonthNames[date.month % 12]);
  }
  if (two_digit) {
    const std::int64_t later_count = CountOfDay({date.year + 100, date.month, date.day});
    const support::CivilDate later = CivilOfCount(later_count);
    note += "; write the year in full (" + std::to_string(later.month) + "/" +
            std::to_string(later.day) + "/" + std::to_string(later.year) + " or " +
            IsoDateText(later_count) + ") to mean another century";
  }
  return note;
}

// A date read: its day count and the note on it (empty for none).
struct ReadDay {
  std::int64_t count = 0;
  std::string note;
  bool month_first = false;  // typed as the dialog's month/day/year
};

// A date given as `what` ("date of birth 1"), read as the commands read
// dates; nothing when it is refused.
inline std::optional<ReadDay> ReadDate(std::string_view what, std::string_view typed) {
  if (typed.size() > kLongestAnswer) return std::nullopt;
  const std::optional<std::string> date = AnswerOf(typed);
  if (!date) return std::nullopt;
  if (const std::optional<support::CivilDate> read = DialogDate(*date)) {
    const support::CivilDate counted{read->year < 100 ? read->year + 1900 : read->year, read->month,
                                     read->day};
    const std::optional<std::int64_t> count = Counted(counted);
    if (!count) return std::nullopt;
    return ReadDay{*count, NoteOf(what, typed, *read), true};
  }
  if (const std::optional<support::CivilDate> read = IsoDay(*date)) {
    const std::optional<std::int64_t> count = Counted(*read);
    if (!count) return std::nullopt;
    return ReadDay{*count, ""};
  }
  return std::nullopt;
}

// A first day given to --from: a date, or today, today+N or today-N (N
// days after or before `today`, a day count; the letters in any case,
// blanks and tabs ignored) within the calendar's days; nothing when it is
// refused.
inline std::optional<ReadDay> ReadFirstDay(std::string_view typed, std::int64_t today) {
  std::string word(typed);
  std::erase_if(word, [](char c) { return c == ' ' || c == '\t'; });
  std::string lower = word.substr(0, 5);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  if (typed.size() > kLongestAnswer || lower != "today") return ReadDate("--from date", typed);
  const std::string_view after = std::string_view(word).substr(5);
  std::int64_t day = today;
  if (!after.empty()) {
    const std::string_view digits = after.substr(1);
    if ((after[0] != '+' && after[0] != '-') || digits.empty() || digits.size() > 9 ||
        !AllDigits(digits)) {
      return std::nullopt;
    }
    std::int64_t days = 0;
    for (const char c : digits)
      days = days * 10 + (c - '0');
    day += after[0] == '-' ? -days : days;
  }
  if (day < kFirstDay || day > kLastDay) return std::nullopt;
  return ReadDay{day, ""};
}

// Today's day count, the first day when none is given.
inline std::int64_t CountOfToday(const CivilDate& today) {
  return CountOfDay({today.year, today.month, today.day});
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

// The refusal of a command's words: it begins as `begins` (what is at
// fault and the text given, or the whole reason), and is showable once
// standard error shows it.
inline void CheckRefusal(const Refusal& refusal, std::string_view begins, const std::string& what) {
  FUZZ_CHECK(refusal.text.starts_with(begins),
             what + "\n" + ShownText(refusal.text) + "\nnot begun with\n" + ShownText(begins));
  FUZZ_CHECK(IsShowable(ShownText(refusal.text)), what + "\n" + ShownText(refusal.text));
}

// How a refused name or date begins: "date of birth 1 '9/15,43': ".
inline std::string RefusedWord(std::string_view what, std::string_view given) {
  return std::string(what) + " " + Quoted(given) + ": ";
}

// A day as a refusal names it: in the form its date was typed, an ISO date
// where it was not typed in the dialog's (today, today+N).
inline std::string DayAsTyped(const ReadDay& day) {
  return day.month_first ? MonthFirstText(day.count) : IsoDateText(day.count);
}

// The refusal of a first day before a birth.
inline std::string BeforeBirth(const ReadDay& first, std::string_view whose, const ReadDay& birth) {
  return "the first day, " + DayAsTyped(first) + ", is before " + std::string(whose) + ", " +
         DayAsTyped(birth) + ": the cycles start on the day of birth";
}

// The refusal of days that would run past the calendar's last.
inline std::string PastTheEnd(int days, const ReadDay& first) {
  const ReadDay last{kLastDay, "", first.month_first};
  return std::to_string(days) + " days from " + DayAsTyped(first) + " run past " +
         DayAsTyped(last) + ", the latest day this system counts";
}

// The notes a plan gives, the same as those worked out here, in order.
inline void CheckNotes(const std::vector<std::string>& notes,
                       const std::vector<std::string>& expected, const std::string& what) {
  auto lines = [](const std::vector<std::string>& texts) {
    std::string text;
    for (const std::string& line : texts)
      text += ShownText(line) + "\n";
    return text;
  };
  FUZZ_CHECK(notes == expected, what + "\nnotes:\n" + lines(notes) + "not:\n" + lines(expected));
}

}  // namespace velquora::fuzz
