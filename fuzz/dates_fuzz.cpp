// Typed birth dates all the way to the four compatibility results.
//
// The input is one or two date texts divided by a line feed. Each goes
// through the date checker; an accepted one through the splitter and the
// calendar. The two day counts then go through the cycle calculator. Every
// result is compared with a reference computed here another way: the
// acceptance rule as a predicate, the day count from a civil-date formula,
// the percentages from integer remainders. The batch's reading of a date
// in place agrees with the checker.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "compat/cycles.h"
#include "dates/date_parser.h"
#include "dates/date_reasons.h"
#include "dates/day_number.h"
#include "fuzz_check.h"
#include "support/reference_calendar.h"

namespace velquora::fuzz {
namespace {

constexpr double kLatestCountedYear = 47686;
constexpr std::int64_t kExactLimit = std::int64_t{1} << 24;

bool IsSeparator(char c) {
  return c == '/' || c == '-';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\t') out += c;
  }
  return out;
}

// A field of digits as a whole number; -1 when it is empty or too large to
// be a month or a day.
int SmallValue(std::string_view digits) {
  std::size_t first = digits.find_first_not_of('0');
  if (digits.empty()) return -1;
  if (first == std::string_view::npos) return 0;
  digits.remove_prefix(first);
  if (digits.size() > 2) return -1;
  return std::atoi(std::string(digits).c_str());
}

// The acceptance rule, stated on the cleaned text as a whole: digits and at
// most two separators, a month 1-12 and a day 1-31 before them.
bool ShouldAccept(std::string_view cleaned) {
  if (cleaned.size() < 5) return false;
  int separators = 0;
  for (char c : cleaned) {
    if (!IsDigit(c) && !IsSeparator(c)) return false;
    separators += IsSeparator(c);
  }
  if (separators < 1 || separators > 2) return false;
  const std::size_t first = cleaned.find_first_of("/-");
  const std::size_t second = cleaned.find_first_of("/-", first + 1);
  const int month = SmallValue(cleaned.substr(0, first));
  const int day = SmallValue(cleaned.substr(first + 1, second - first - 1));
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// 1 January 1753 is day 111; a day past its month's end counts on.
std::int64_t ExpectedDayNumber(std::int64_t year, std::int64_t month, std::int64_t day) {
  using support::DaysFromCivil;
  return DaysFromCivil(year, month, 1) + (day - 1) - DaysFromCivil(1753, 1, 1) + 111;
}

std::string Describe(std::string_view cleaned, const DateFields& f) {
  return "cleaned=\"" + std::string(cleaned) + "\" M=" + std::to_string(f.numbers.month) +
         " D=" + std::to_string(f.numbers.day) + " Y=" + std::to_string(f.numbers.year) +
         " texts=" + std::string(f.month_text) + "|" + std::string(f.day_text) + "|" +
         std::string(f.year_text);
}

// The field texts put back together give the cleaned date, and the numbers
// are the texts' values.
void CheckAcceptedFields(std::string_view t, const DateFields& f) {
  const std::string what = Describe(t, f);
  const std::size_t m = f.month_text.size();
  const std::size_t d = f.day_text.size();
  FUZZ_CHECK(t.substr(0, m) == f.month_text && m < t.size() && IsSeparator(t[m]), what);
  FUZZ_CHECK(t.substr(m + 1, d) == f.day_text, what);
  const bool has_year_field = m + 1 + d < t.size();
  FUZZ_CHECK(has_year_field ? IsSeparator(t[m + 1 + d]) && t.substr(m + d + 2) == f.year_text
                            : f.year_text.empty(),
             what);
  FUZZ_CHECK(f.numbers.month == static_cast<float>(SmallValue(f.month_text)), what);
  FUZZ_CHECK(f.numbers.day == static_cast<float>(SmallValue(f.day_text)), what);
  // strtof rounds correctly and gives an infinity beyond the single range.
  const std::string year_text(f.year_text);
  const float year = year_text.empty() ? 0.0f : std::strtof(year_text.c_str(), nullptr);
  FUZZ_CHECK(f.numbers.year == year, what);
}

// An ISO date that is read is a real day of the counted years, and counts
// as the civil-date formula says.
void CheckIsoDate(const std::string& cleaned) {
  const Result<TypedDate> iso = ReadIsoDate(cleaned);
  if (!iso) return;
  const auto year = static_cast<std::int64_t>(iso->year);
  const auto month = static_cast<std::int64_t>(iso->month);
  const auto day = static_cast<std::int64_t>(iso->day);
  FUZZ_CHECK(year >= 1753 && year <= 47686, cleaned);
  const std::int64_t next_month =
      month == 12 ? ExpectedDayNumber(year + 1, 1, 1) : ExpectedDayNumber(year, month + 1, 1);
  FUZZ_CHECK(day >= 1 && ExpectedDayNumber(year, month, day) < next_month, cleaned);
  const Result<float> counted = DayNumberOf(*iso);
  FUZZ_CHECK(counted && *counted == static_cast<float>(ExpectedDayNumber(year, month, day)),
             cleaned);
}

// Checks, splits and counts one typed date; returns its day count (0 when it
// is rejected or its year cannot be counted).
float CountTypedDate(std::string_view typed) {
  const std::string cleaned = RemoveBlanks(typed);
  FUZZ_CHECK(cleaned == WithoutBlanks(typed), cleaned);
  const Result<DateFields> checked = CheckCleanDate(cleaned);
  const bool accepted = checked.ok();
  FUZZ_CHECK(accepted == ShouldAccept(cleaned), cleaned);
  // The scripting commands' one-pass reader of a typed date agrees with the
  // dialog's checker.
  const Result<TypedDate> read = ReadTypedDate(typed);
  FUZZ_CHECK(read.ok() == accepted, cleaned);
  FUZZ_CHECK(!read || *read == checked->numbers, cleaned);
  // So does the batch's, which reads a date in place, a block at a time:
  // here followed by bytes that would make another date, were they read.
  const std::string in_place = std::string(typed) + "1/2/3/4/5/6/7/89";
  WholeTypedDate whole;
  const OnePassVerdict verdict =
      ReadPaddedDateInOnePass(std::string_view(in_place).substr(0, typed.size()), whole);
  FUZZ_CHECK(verdict == ReadDateInOnePass(typed).verdict, cleaned);
  if (verdict != OnePassVerdict::kUndecided) {
    FUZZ_CHECK((verdict == OnePassVerdict::kAccepted) == accepted, cleaned);
    const TypedDate numbers{static_cast<float>(whole.month), static_cast<float>(whole.day),
                            static_cast<float>(whole.year)};
    FUZZ_CHECK(!accepted || numbers == checked->numbers, cleaned);
  }
  // The scripting commands say why exactly when the checker refuses.
  FUZZ_CHECK(WhyCheckerRefuses(cleaned).empty() == accepted, cleaned);
  if (LooksLikeIsoDate(cleaned)) CheckIsoDate(cleaned);
  if (!accepted) {
    FUZZ_CHECK(checked.refusal().text == kBadDateMessage, cleaned);
    return 0;
  }
  CheckAcceptedFields(cleaned, *checked);

  const Result<DateFields> split = SplitDateText(cleaned);
  FUZZ_CHECK(split.ok(), cleaned);
  FUZZ_CHECK(split->month_text == checked->month_text && split->day_text == checked->day_text &&
                 split->year_text == checked->year_text && split->numbers == checked->numbers,
             Describe(cleaned, *split));

  const Result<float> count = DayNumberOf(split->numbers);
  const TypedDate& date = split->numbers;
  const double year = date.year < 100 ? date.year + 1900.0 : date.year;
  if (year < 1753 || year > kLatestCountedYear) {
    FUZZ_CHECK(!count && !count.refusal().text.empty(), Describe(cleaned, *split));
    return 0;
  }
  FUZZ_CHECK(count.ok(), Describe(cleaned, *split));
  const std::int64_t expected =
      ExpectedDayNumber(static_cast<std::int64_t>(year), static_cast<std::int64_t>(date.month),
                        static_cast<std::int64_t>(date.day));
  FUZZ_CHECK(expected < kExactLimit, Describe(cleaned, *split));
  FUZZ_CHECK(*count == static_cast<float>(expected),
             Describe(cleaned, *split) + " expected " + std::to_string(expected));
  return *count;
}

// The splitter on any text, accepted or not by the checker: it may refuse,
// but then with its own name.
void SplitAnything(std::string_view text) {
  const Result<DateFields> split = SplitDateText(text);
  FUZZ_CHECK(split || split.refusal().text == kSplitterName, std::string(text));
}

int ExpectedPercent(std::int64_t gap, std::int64_t length) {
  const std::int64_t r = gap % length == 0 ? length : gap % length;
  return static_cast<int>(100 * std::llabs(2 * r - length) / length);
}

std::string DescribeCycles(float c1, float c2, const Compatibility& r) {
  return "counts " + std::to_string(c1) + " " + std::to_string(c2) + " -> " +
         std::to_string(r.cycles[0].percent) + " " + std::to_string(r.cycles[1].percent) + " " +
         std::to_string(r.cycles[2].percent) + " avg " + std::to_string(r.average);
}

void CheckCycles(float count1, float count2) {
  const Compatibility r = CompareDayCounts(count1, count2);
  const std::string what = DescribeCycles(count1, count2, r);
  const auto gap = static_cast<std::int64_t>(std::fabs(double{count1} - double{count2}));
  const int physical = ExpectedPercent(gap, 23);
  const int emotional = ExpectedPercent(gap, 28);
  const int intellectual = ExpectedPercent(gap, 33);
  FUZZ_CHECK(r.cycles[0].percent == static_cast<float>(physical), what);
  FUZZ_CHECK(r.cycles[1].percent == static_cast<float>(emotional), what);
  FUZZ_CHECK(r.cycles[2].percent == static_cast<float>(intellectual), what);
  FUZZ_CHECK(physical >= 4 && physical <= 100, what);
  FUZZ_CHECK(emotional >= 0 && emotional <= 100, what);
  FUZZ_CHECK(intellectual >= 3 && intellectual <= 100, what);
  // Cut, not rounded, to two decimals.
  const int sum = physical + emotional + intellectual;
  const auto average = static_cast<float>(static_cast<double>(100 * sum / 3) / 100);
  FUZZ_CHECK(r.average == average, what);
  FUZZ_CHECK(r.average >= 2.33f && r.average <= 100, what);

  const Compatibility swapped = CompareDayCounts(count2, count1);
  for (std::size_t k = 0; k < 3; ++k)
    FUZZ_CHECK(swapped.cycles[k].percent == r.cycles[k].percent, what);
  FUZZ_CHECK(swapped.average == r.average, what);
}

}  // namespace
}  // namespace velquora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velquora::fuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t divide = input.find('\n');
  const std::string_view first = input.substr(0, divide);
  const std::string_view second =
      divide == std::string_view::npos ? std::string_view("9/15/43") : input.substr(divide + 1);
  SplitAnything(first);
  const float count1 = CountTypedDate(first);
  const float count2 = CountTypedDate(second);
  CheckCycles(count1, count2);
  // Any two counts the calendar can give exactly, not only those of dates.
  if (size >= 6) {
    const auto low = [&](std::size_t at) {
      return static_cast<float>(data[at] | data[at + 1] << 8 | data[at + 2] << 16);
    };
    CheckCycles(low(0), low(size - 3));
  }
  return 0;
}
