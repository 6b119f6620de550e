#include "dates/date_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace velquora {
namespace {

constexpr std::string_view kFieldErrorText = "Err.";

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

void Reject(DriverState& state, std::string_view error) {
  state.DateError.assign(error);
  for (std::string* text : {&state.MonthText, &state.DayText, &state.YearText})
    text->assign(kFieldErrorText);
  state.DateMonth = state.DateDay = state.DateYear = 0;
}

// The tests on the fields, in order; the first failure decides. Comparisons
// with infinities are well defined, so an oversized field simply fails its range.
bool AcceptFields(DriverState& state, const RawFields& raw) {
  state.DateMonth = FieldValue(raw.month);
  if (state.DateMonth < 1 || state.DateMonth > 12) return false;
  state.MonthText.assign(raw.month);
  state.DateDay = FieldValue(raw.day);
  if (state.DateDay < 1 || state.DateDay > 31) return false;
  state.DayText.assign(raw.day);
  state.DateYear = FieldValue(raw.year);
  if (state.DateYear < 0) return false;
  state.YearText.assign(raw.year);
  // The digit test on the three texts joined, without joining them.
  for (const std::string* text : {&state.MonthText, &state.DayText, &state.YearText}) {
    for (char c : *text) {
      if (!IsDigit(c)) return false;
    }
  }
  return true;
}

}  // namespace

std::string RemoveBlanks(std::string_view text) {
  std::string result(text);
  std::erase_if(result, [](char c) { return c == ' ' || c == '\t'; });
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

void CheckDate(DriverState& state) {
  state.DateError.clear();
  state.DateText = RemoveBlanks(state.DateText);
  const std::string_view text = state.DateText;
  bool acceptable = text.size() >= 5;
  for (std::size_t i = 0; acceptable && i < text.size(); ++i) {
    acceptable = IsSeparator(text[i]) || IsDigit(text[i]);
  }
  if (!acceptable || !AcceptFields(state, ReadFields(text))) {
    Reject(state, kBadDateMessage);
  }
}

void SplitDate(DriverState& state) {
  if (!AcceptFields(state, ReadFields(state.DateText))) Reject(state, kSplitterName);
}

}  // namespace velquora
