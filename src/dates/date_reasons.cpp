#include "dates/date_reasons.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "dates/civil.h"
#include "dates/date_parser.h"
#include "dates/day_number.h"

namespace velquora {
namespace {

constexpr std::size_t kShortestDate = 5;
constexpr std::size_t kFields = 3;

// The pieces of a reason joined in one string that grows: g++ 12 at -O3
// takes "text" + std::string(...) for an overlapping copy and warns.
std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces)
    text.append(piece);
  return text;
}

bool IsSeparator(char c) {
  return c == '/' || c == '-';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsDigit);
}

// The value of a text of digits alone (at most five here).
int DigitsValue(std::string_view digits) {
  int value = 0;
  for (const char c : digits)
    value = value * 10 + (c - '0');
  return value;
}

// The digits of a field without their leading zeros, as a person reads it.
std::string_view Unpadded(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? digits.substr(0, 1) : digits.substr(first);
}

// The first character at `at`, whole: a UTF-8 sequence is one character.
std::string_view CharacterAt(std::string_view text, std::size_t at) {
  std::size_t end = at + 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    ++end;
  return text.substr(at, end - at);
}

std::string NoSuch(std::string_view what, std::string_view field) {
  if (field.empty()) return Joined({"the ", what, " is missing"});
  return Joined({"there is no ", what, " ", Unpadded(field)});
}

// A month or day field: digits only, whose value lies in the range.
std::string WhyNotField(std::string_view what, std::string_view field, int low, int high) {
  if (field.empty() || !AllDigits(field)) return NoSuch(what, field);
  const std::string_view digits = Unpadded(field);
  if (digits.size() > 2) return NoSuch(what, field);
  const int value = DigitsValue(digits);
  if (value < low || value > high) return NoSuch(what, field);
  return {};
}

// The month, day and year texts between the separators; the year keeps
// any later separator.
std::array<std::string_view, kFields> SplitFields(std::string_view text) {
  std::array<std::string_view, kFields> fields{};
  for (std::size_t k = 0; k + 1 < kFields; ++k) {
    const std::size_t end = std::min(text.size(), text.find_first_of("/-"));
    fields[k] = text.substr(0, end);
    text.remove_prefix(std::min(text.size(), end + 1));
  }
  fields[kFields - 1] = text;
  return fields;
}

std::string CountOfFields(std::string_view text) {
  const auto separators = std::count_if(text.begin(), text.end(), IsSeparator);
  return Joined(
      {"a date has 3 fields (month/day/year), this one has ", std::to_string(separators + 1)});
}

// Whether month, day and year (as the calendar counts a year typed below
// 100) name a real day of a counted year.
bool IsRealCountedDay(int month, int day, int year) {
  if (year < 100) year += 1900;
  return year >= kEarliestCountedYear && year <= kLatestCountedYear && month >= 1 && month <= 12 &&
         day >= 1 && day <= DaysInMonth(year, month);
}

std::string MonthFirst(int month, int day, std::string_view year) {
  return Joined({std::to_string(month), "/", std::to_string(day), "/", year});
}

// A date written day first (15/09/1943): its month field could be a day
// and its day field a month.
std::string DayFirstHint(const std::array<std::string_view, kFields>& fields) {
  const std::string_view month = Unpadded(fields[0]), day = Unpadded(fields[1]);
  if (!AllDigits(month) || month.size() > 2 || !AllDigits(day) || day.size() > 2) return {};
  const int as_day = DigitsValue(month), as_month = DigitsValue(day);
  if (as_day < 13 || as_day > 31 || as_month < 1 || as_month > 12) return {};
  const std::string_view year = fields[2];
  const bool real = !year.empty() && AllDigits(year) && year.size() <= 5 &&
                    IsRealCountedDay(as_month, as_day, DigitsValue(year));
  if (!real) return "; dates are month first (mm/dd/yyyy)";
  return Joined(
      {"; dates are month first: did you mean ", MonthFirst(as_month, as_day, year), "?"});
}

// A date of digits alone (19430915): written with separators, if it reads
// as a day in one of the orders people write so (YYYYMMDD, MMDDYYYY, MMDDYY).
std::string NoSeparatorHint(std::string_view digits) {
  struct Order {
    std::size_t length, year_at, month_at, day_at, year_digits;
  };
  constexpr Order kOrders[] = {{8, 0, 4, 6, 4}, {8, 4, 0, 2, 4}, {6, 4, 0, 2, 2}};
  for (const Order& order : kOrders) {
    if (digits.size() != order.length) continue;
    const std::string_view year = digits.substr(order.year_at, order.year_digits);
    const int month = DigitsValue(digits.substr(order.month_at, 2));
    const int day = DigitsValue(digits.substr(order.day_at, 2));
    const int year_value = DigitsValue(year);
    if (!IsRealCountedDay(month, day, year_value)) continue;
    const int full_year = year_value < 100 ? year_value + 1900 : year_value;
    std::string iso;
    AppendIsoDate(iso, {.year = full_year, .month = month, .day = day});
    return Joined({"; write it as ", MonthFirst(month, day, year), " or ", iso});
  }
  return "; write it with separators, as mm/dd/yyyy or YYYY-MM-DD";
}

}  // namespace

std::string WhyCheckerRefuses(std::string_view cleaned) {
  if (CheckCleanDate(cleaned)) return {};
  if (cleaned.empty()) return "no date given";
  if (cleaned.size() < kShortestDate) {
    return Joined({"too short for a date: ", std::to_string(cleaned.size()),
                   cleaned.size() == 1 ? " character" : " characters", ", at least 5 (mm/dd/yy)"});
  }
  for (std::size_t at = 0; at < cleaned.size(); ++at) {
    if (!IsSeparator(cleaned[at]) && !IsDigit(cleaned[at])) {
      return Joined(
          {"'", CharacterAt(cleaned, at), "' is neither a digit nor a date separator (/ or -)"});
    }
  }
  const std::array<std::string_view, kFields> fields = SplitFields(cleaned);
  if (std::string why = WhyNotField("month", fields[0], 1, 12); !why.empty()) {
    if (AllDigits(cleaned)) return why + NoSeparatorHint(cleaned);
    return why + DayFirstHint(fields);
  }
  if (std::string why = WhyNotField("day", fields[1], 1, 31); !why.empty()) return why;
  // Only a separator within the year is left to refuse.
  return CountOfFields(cleaned);
}

bool LooksLikeIsoDate(std::string_view cleaned) {
  const std::size_t dash = cleaned.find('-');
  return (dash == 4 || dash == 5) && AllDigits(cleaned.substr(0, dash));
}

Result<TypedDate> ReadIsoDate(std::string_view cleaned) {
  const std::size_t year_digits = cleaned.find('-');
  const std::string_view rest =
      year_digits == std::string_view::npos ? std::string_view() : cleaned.substr(year_digits + 1);
  const bool shaped = LooksLikeIsoDate(cleaned) && rest.size() == 5 && rest[2] == '-' &&
                      AllDigits(rest.substr(0, 2)) && AllDigits(rest.substr(3));
  if (!shaped) {
    return Refusal{"an ISO date is written YYYY-MM-DD, with two digits for the month and the day"};
  }
  const int year = DigitsValue(cleaned.substr(0, year_digits));
  // Refused here, as the year is in full: the calendar would take 0043 for 1943.
  if (year < kEarliestCountedYear) return Refusal{std::string(kTooEarlyText)};
  if (year > kLatestCountedYear) return Refusal{std::string(kTooLateText)};
  const std::string_view month_text = rest.substr(0, 2), day_text = rest.substr(3);
  if (std::string why = WhyNotField("month", month_text, 1, 12); !why.empty()) {
    return Refusal{std::move(why)};
  }
  const int month = DigitsValue(month_text);
  const int day = DigitsValue(day_text);
  const int last = DaysInMonth(year, month);
  if (day < 1 || day > last) {
    if (day < 1 || day > 31) return Refusal{NoSuch("day", day_text)};
    return Refusal{Joined(
        {MonthName(month), " ", std::to_string(year), " has ", std::to_string(last), " days"})};
  }
  return TypedDate{static_cast<float>(month), static_cast<float>(day), static_cast<float>(year)};
}

}  // namespace velquora
