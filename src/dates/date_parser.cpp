#include "dates/date_parser.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace velquora {
namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '-';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The raw field texts point into the date text; they do not outlive the call.
struct RawFields {
  std::string_view month;
  std::string_view day;
  std::string_view year;
};

// The characters from position `at` up to the next separator or the end;
// then steps over that separator.
std::string_view TakeField(std::string_view text, std::size_t& at) {
  // `at` may already stand past the end, after a separator at the very end.
  const std::size_t start = std::min(at, text.size());
  while (at < text.size() && !IsSeparator(text[at]))
    ++at;
  const std::size_t end = std::min(at++, text.size());
  return text.substr(start, end - start);
}

// Month and day end at a separator; the year is all that is left, further
// separators included, so that the digit test can refuse a fourth field.
RawFields ReadFields(std::string_view text) {
  RawFields raw;
  std::size_t at = 0;
  raw.month = TakeField(text, at);
  raw.day = TakeField(text, at);
  if (at < text.size()) raw.year = text.substr(at);
  return raw;
}

// The tests on the fields, in order; the first failure decides. Comparisons
// with infinities are well defined, so an oversized field simply fails its range.
std::optional<DateFields> AcceptFields(const RawFields& raw) {
  DateFields fields{{}, raw.month, raw.day, raw.year};
  fields.numbers.month = FieldValue(raw.month);
  if (fields.numbers.month < 1 || fields.numbers.month > 12) return std::nullopt;
  fields.numbers.day = FieldValue(raw.day);
  if (fields.numbers.day < 1 || fields.numbers.day > 31) return std::nullopt;
  fields.numbers.year = FieldValue(raw.year);
  if (fields.numbers.year < 0) return std::nullopt;
  // The digit test on the three texts joined, without joining them.
  for (std::string_view text : {raw.month, raw.day, raw.year}) {
    if (!std::all_of(text.begin(), text.end(), IsDigit)) return std::nullopt;
  }
  return fields;
}

// Only digits and separators, and enough of them to hold a date.
bool LooksLikeADate(std::string_view text) {
  if (text.size() < 5) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return IsSeparator(c) || IsDigit(c); });
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The one pass a character at a time, for any text.
OnePassDate ReadByCharacters(std::string_view typed) {
  constexpr int kMostQuickDigits = 9;
  // The field being read is kept apart from those done, so that each digit
  // depends on the one before it alone.
  std::uint32_t done[2] = {0, 0};
  std::uint32_t value = 0;
  int digits = 0;
  bool too_many_digits = false;
  int field = 0;
  std::size_t blanks = 0;
  for (char c : typed) {
    // Digits first: most of a date is digits.
    const auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(c) - '0');
    if (digit <= 9) {
      too_many_digits = too_many_digits || ++digits > kMostQuickDigits;
      value = value * 10 + digit;
    } else if (IsSeparator(c) && field < 2) {
      done[field++] = value;
      value = 0;
      digits = 0;
    } else if (IsBlank(c)) {
      ++blanks;
    } else {
      // Any other character, or a separator within the year, fails the
      // digit test whatever the ranges say.
      return {};
    }
  }
  if (too_many_digits) return {.numbers = {}, .verdict = OnePassVerdict::kUndecided};
  // A missing year field (a text with one separator) is an empty one, 0;
  // a missing day field fails the day's range.
  std::uint32_t month = done[0], day = done[1], year = value;
  if (field == 0) month = value, day = 0, year = 0;
  if (field == 1) day = value, year = 0;
  if (typed.size() - blanks < 5 || month < 1 || month > 12 || day < 1 || day > 31) return {};
  return {.numbers = {month, day, year}, .verdict = OnePassVerdict::kAccepted};
}

}  // namespace

std::string RemoveBlanks(std::string_view text) {
  std::string result(text);
  std::erase_if(result, IsBlank);
  return result;
}

float FieldValue(std::string_view text) {
  std::size_t end = 0;
  if (end < text.size() && text[end] == '-') ++end;
  const std::size_t first_digit = end;
  while (end < text.size() && IsDigit(text[end]))
    ++end;
  if (end == first_digit) return 0;
  // Up to nine digits the number is exact as a 32-bit integer, whose
  // conversion rounds once to the nearest single; that is the common case.
  if (end - first_digit <= 9) {
    std::uint32_t whole = 0;
    for (std::size_t k = first_digit; k < end; ++k)
      whole = whole * 10 + static_cast<std::uint32_t>(text[k] - '0');
    const float magnitude = static_cast<float>(whole);
    return first_digit > 0 ? -magnitude : magnitude;
  }
  // Straight from the digits to a single: going through a double would round
  // twice and could miss the nearest single.
  float value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + end, value);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) return text[0] == '-' ? -INFINITY : INFINITY;
  return value;
}

Result<DateFields> CheckCleanDate(std::string_view cleaned) {
  if (LooksLikeADate(cleaned)) {
    if (std::optional<DateFields> fields = AcceptFields(ReadFields(cleaned))) return *fields;
  }
  return Refusal{std::string(kBadDateMessage)};
}

OnePassDate ReadDateInOnePass(std::string_view typed) {
  return ReadByCharacters(typed);
}

Result<TypedDate> ReadTypedDate(std::string_view typed) {
  const OnePassDate quick = ReadDateInOnePass(typed);
  if (quick.verdict == OnePassVerdict::kRefused) return Refusal{std::string(kBadDateMessage)};
  if (quick.verdict == OnePassVerdict::kAccepted) {
    const WholeTypedDate& whole = quick.numbers;
    return TypedDate{static_cast<float>(whole.month), static_cast<float>(whole.day),
                     static_cast<float>(whole.year)};
  }
  auto numbers = [](const Result<DateFields>& fields) -> Result<TypedDate> {
    if (!fields) return fields.refusal();
    return fields->numbers;
  };
  if (std::none_of(typed.begin(), typed.end(), IsBlank)) return numbers(CheckCleanDate(typed));
  return numbers(CheckCleanDate(RemoveBlanks(typed)));
}

Result<DateFields> SplitDateText(std::string_view text) {
  if (std::optional<DateFields> fields = AcceptFields(ReadFields(text))) return *fields;
  return Refusal{std::string(kSplitterName)};
}

}  // namespace velquora
