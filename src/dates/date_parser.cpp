#include "dates/date_parser.h"

#include <charconv>
#include <cmath>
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

struct RawFields {
  std::string month;
  std::string day;
  std::string year;
};

// Copies characters from position `at` up to the next separator or the end,
// then steps over that separator.
std::string TakeField(std::string_view text, std::size_t& at) {
  std::string field;
  while (at < text.size() && !IsSeparator(text[at]))
    field += text[at++];
  ++at;
  return field;
}

// Month and day end at a separator; the year is all that is left, further
// separators included, so that the digit test can refuse a fourth field.
RawFields ReadFields(std::string_view text) {
  RawFields raw;
  std::size_t at = 0;
  raw.month = TakeField(text, at);
  raw.day = TakeField(text, at);
  if (at < text.size()) raw.year = std::string(text.substr(at));
  return raw;
}

void Reject(DriverState& state, std::string_view error) {
  state.DateError = std::string(error);
  state.MonthText = state.DayText = state.YearText = std::string(kFieldErrorText);
  state.DateMonth = state.DateDay = state.DateYear = 0;
}

// The tests on the fields, in order; the first failure decides. Comparisons
// with infinities are well defined, so an oversized field simply fails its range.
bool AcceptFields(DriverState& state, const RawFields& raw) {
  state.DateMonth = FieldValue(raw.month);
  if (state.DateMonth < 1 || state.DateMonth > 12) return false;
  state.MonthText = raw.month;
  state.DateDay = FieldValue(raw.day);
  if (state.DateDay < 1 || state.DateDay > 31) return false;
  state.DayText = raw.day;
  state.DateYear = FieldValue(raw.year);
  if (state.DateYear < 0) return false;
  state.YearText = raw.year;
  const std::string joined = state.MonthText + state.DayText + state.YearText;
  for (char c : joined) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

}  // namespace

std::string RemoveBlanks(std::string_view text) {
  std::string result;
  for (char c : text) {
    if (c != ' ' && c != '\t') result += c;
  }
  return result;
}

float FieldValue(std::string_view text) {
  std::size_t end = 0;
  if (end < text.size() && text[end] == '-') ++end;
  const std::size_t first_digit = end;
  while (end < text.size() && IsDigit(text[end]))
    ++end;
  if (end == first_digit) return 0;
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
