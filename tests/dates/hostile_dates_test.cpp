// Date texts no one should type: every byte value at every place, very long
// texts, fields beyond the single range and years beyond the counted range.
// None may crash or hang, and each must be accepted exactly when the rules
// accept it.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "common/real.h"
#include "compat/cycles.h"
#include "dates/date_parser.h"
#include "dates/day_number.h"

namespace velquora {
namespace {

// The rules restated as a pattern, independently of the code under test:
// after blanks and tabs go, at least five characters, a month and a day of
// digits each ended by one separator (the day may end the text), then a year
// of digits only.
struct Expected {
  bool accepted = false;
  std::string month, day, year;
};

std::string WithoutLeadingZeros(const std::string& digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? "" : digits.substr(first);
}

bool WholeInRange(const std::string& digits, int low, int high) {
  const std::string significant = WithoutLeadingZeros(digits);
  if (significant.size() > 2) return false;
  const int value = significant.empty() ? 0 : std::stoi(significant);
  return value >= low && value <= high;
}

Expected ExpectedFor(const std::string& typed) {
  static const std::regex kDate("([0-9]+)[/-]([0-9]+)(?:[/-]([0-9]*))?");
  std::string cleaned;
  for (char c : typed) {
    if (c != ' ' && c != '\t') cleaned += c;
  }
  std::smatch m;
  Expected e;
  if (cleaned.size() < 5 || !std::regex_match(cleaned, m, kDate)) return e;
  e.month = m[1];
  e.day = m[2];
  e.year = m[3];
  e.accepted = WholeInRange(e.month, 1, 12) && WholeInRange(e.day, 1, 31);
  return e;
}

// The value a year of digits must have, where the test can tell it for sure:
// exactly (up to 15 significant digits, which a double holds exactly and
// rounds once to a single), or infinity (40 or more significant digits).
void ExpectYearValue(const std::string& year, float value) {
  const std::string significant = WithoutLeadingZeros(year);
  if (significant.size() <= 15) {
    EXPECT_EQ(value, StoreSingle(significant.empty() ? 0.0 : std::stod(significant)));
  } else if (significant.size() >= 40) {
    EXPECT_EQ(value, INFINITY);
  }
}

// Whether the checker accepts `typed`, its blanks and tabs gone.
bool Accepted(const std::string& typed) {
  return CheckCleanDate(RemoveBlanks(typed)).ok();
}

// Checks the text, and when it is accepted splits, counts and compares it the
// way the program does, with every result in its range.
void CheckAgainstTheRules(const std::string& typed) {
  const Expected expected = ExpectedFor(typed);
  const std::string cleaned = RemoveBlanks(typed);
  const Result<DateFields> checked = CheckCleanDate(cleaned);
  ASSERT_EQ(checked.ok(), expected.accepted);
  if (!expected.accepted) return;
  EXPECT_EQ(checked->month_text, expected.month);
  EXPECT_EQ(checked->day_text, expected.day);
  EXPECT_EQ(checked->year_text, expected.year);
  ExpectYearValue(expected.year, checked->numbers.year);

  const Result<DateFields> split = SplitDateText(cleaned);
  ASSERT_TRUE(split.ok());
  const Result<float> count = DayNumberOf(split->numbers);
  const float day_number = count ? *count : 0;
  if (count) {
    EXPECT_GE(*count, 111);
    EXPECT_LT(*count, 16777216.0f);
  }
  const Compatibility result = CompareDayCounts(day_number, 111);
  EXPECT_TRUE(result.cycles[0].percent >= 4 && result.cycles[0].percent <= 100);
  EXPECT_TRUE(result.cycles[1].percent >= 0 && result.cycles[1].percent <= 100);
  EXPECT_TRUE(result.cycles[2].percent >= 3 && result.cycles[2].percent <= 100);
  EXPECT_TRUE(result.average >= StoreSingle(2.33) && result.average <= 100);
}

std::string Printable(const std::string& text) {
  std::string shown;
  for (unsigned char c : text) {
    shown += (c >= 32 && c < 127) ? std::string(1, static_cast<char>(c))
                                  : "\\x" + std::to_string(c) + ";";
  }
  return shown;
}

TEST(HostileDates, EveryByteAtEveryPlaceOfAShortDate) {
  int accepted = 0;
  for (const std::string base : {"9/15/43", "1/1/1", "12-31-1999"}) {
    for (int byte = 0; byte < 256; ++byte) {
      const char c = static_cast<char>(byte);
      for (std::size_t at = 0; at <= base.size(); ++at) {
        std::string inserted = base;
        inserted.insert(at, 1, c);
        SCOPED_TRACE(Printable(inserted));
        CheckAgainstTheRules(inserted);
        if (at == base.size()) continue;
        std::string replaced = base;
        replaced[at] = c;
        SCOPED_TRACE(Printable(replaced));
        CheckAgainstTheRules(replaced);
        accepted += ExpectedFor(replaced).accepted;
      }
    }
  }
  EXPECT_GT(accepted, 0);  // the oracle is not simply refusing everything
}

TEST(HostileDates, LongTextsOfDigitsAndOfSeparators) {
  const std::vector<std::string> texts = {
      std::string(255, '9'),
      std::string(255, '0'),
      std::string(255, '/'),
      std::string(255, '-'),
      std::string(255, ' '),
      std::string(255, '\t'),
      // Appended: "1/1/" + std::string(...) makes g++ 12 at -O3 see an
      // overlapping copy that is not there (-Wrestrict).
      std::string("1/1/").append(251, '9'),
      std::string("1/1/").append(251, '0'),
      std::string("1/").append(252, '0').append("1"),
      std::string(253, '0') + "1/1",
      std::string("1/1/1").append(250, '/'),
      std::string("1").append(253, '/').append("1"),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(Printable(text));
    CheckAgainstTheRules(text);
  }
  std::string alternating;
  while (alternating.size() < 255)
    alternating += "1/";
  CheckAgainstTheRules(alternating.substr(0, 255));
}

TEST(HostileDates, FieldsBeyondTheSingleRange) {
  const std::string nines(40, '9');
  const std::string one = std::string(39, '0') + "1";
  struct Case {
    std::string typed;
    bool accepted;
  };
  const Case cases[] = {
      {nines + "/1/50", false}, {"1/" + nines + "/50", false},       {"1/1/" + nines, true},
      {"1/1/-" + nines, false}, {one + "/" + one + "/" + one, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CheckAgainstTheRules(c.typed);
    EXPECT_EQ(Accepted(c.typed), c.accepted);
  }
  // An infinite year passes the checker (it is not below 0) but the calendar
  // refuses it like any year it cannot count.
  const Result<TypedDate> infinite = ReadTypedDate("1/1/" + nines);
  ASSERT_TRUE(infinite.ok());
  EXPECT_EQ(infinite->year, INFINITY);
  const Result<float> count = DayNumberOf(*infinite);
  ASSERT_FALSE(count.ok());
  EXPECT_EQ(count.refusal().text, kTooLateText);
}

TEST(HostileDates, YearsAtAndBeyondTheLatestCountedYear) {
  struct Case {
    const char* typed;
    bool counted;
  };
  const Case cases[] = {
      {"12/31/47686", true},
      {"1/1/47687", false},
      {"12/31/99999999", false},
      {"1/1/16777217", false},
      {"1/1/"
       "999999999999999999999",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CheckAgainstTheRules(c.typed);
    const Result<TypedDate> read = ReadTypedDate(c.typed);
    ASSERT_TRUE(read.ok());
    const Result<float> count = DayNumberOf(*read);
    EXPECT_EQ(count.ok(), c.counted);
    EXPECT_EQ(count ? "" : count.refusal().text, c.counted ? "" : kTooLateText);
  }
}

}  // namespace
}  // namespace velquora
