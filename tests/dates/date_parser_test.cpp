#include "dates/date_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <ostream>
#include <string>

namespace velquora {
namespace {

// What a reading gave: the numbers and the three field texts, compared as
// one and printed whole when they differ.
struct ReadFields {
  float month, day, year;
  std::string month_text, day_text, year_text;
  bool operator==(const ReadFields&) const = default;
};

void PrintTo(const ReadFields& fields, std::ostream* os) {
  *os << fields.month << ", " << fields.day << ", " << fields.year << " from \""
      << fields.month_text << "\", \"" << fields.day_text << "\", \"" << fields.year_text << '"';
}

ReadFields FieldsOf(const DateFields& fields) {
  return {fields.numbers.month,         fields.numbers.day,
          fields.numbers.year,          std::string(fields.month_text),
          std::string(fields.day_text), std::string(fields.year_text)};
}

struct DateCase {
  const char* typed;
  bool accepted;
  float month = 0, day = 0, year = 0;
  const char* month_text = "";
  const char* day_text = "";
  const char* year_text = "";
  const char* cleaned = nullptr;  // without its blanks and tabs; the typed text if null
};

const DateCase kDateCases[] = {
    {"9/15/43", true, 9, 15, 43, "9", "15", "43"},
    {"09-15-1943", true, 9, 15, 1943, "09", "15", "1943"},
    {" 9 / 15 / 43 ", true, 9, 15, 43, "9", "15", "43", "9/15/43"},
    {"9\t/\t15 /\t43", true, 9, 15, 43, "9", "15", "43", "9/15/43"},
    {"9-15/43", true, 9, 15, 43, "9", "15", "43"},
    {"1/1/1", true, 1, 1, 1, "1", "1", "1"},
    {"9/15", false},
    {"9/15/", true, 9, 15, 0, "9", "15", ""},
    {"11/11", true, 11, 11, 0, "11", "11", ""},
    {"12345", false},
    {"13/1/50", false},
    {"0/1/50", false},
    {"1/32/50", false},
    {"1/31/50", true, 1, 31, 50, "1", "31", "50"},
    {"12/1/50", true, 12, 1, 50, "12", "1", "50"},
    {"2/30/50", true, 2, 30, 50, "2", "30", "50"},
    {"4/31/50", true, 4, 31, 50, "4", "31", "50"},
    {"2/29/51", true, 2, 29, 51, "2", "29", "51"},
    {"1/1/0", true, 1, 1, 0, "1", "1", "0"},
    {"1/1/-5", false},
    {"1/1/-0", false},  // passes the year test as zero, fails the digit test
    {"9/15/43/1", false},
    {"9/15/43-", false},
    {"/9/15", false},
    {"9//15", false},
    {"", false},
    {" \t \t ", false, 0, 0, 0, "", "", "", ""},
    {"abc", false},
    {"abcde", false},
    {"9.15.43", false},
    {"9/15/4a3", false},
    {"0009/0015/0043", true, 9, 15, 43, "0009", "0015", "0043"},
    {"1 2/3 1/1 999", true, 12, 31, 1999, "12", "31", "1999", "12/31/1999"},
    {"1/1/1\t", true, 1, 1, 1, "1", "1", "1", "1/1/1"},
    // Ten digits and more in a field: past what a 32-bit integer holds exactly.
    {"0000000009/15/43", true, 9, 15, 43, "0000000009", "15", "43"},
    {"1/1/12345678901", true, 1, 1, 12345678901.0f, "1", "1", "12345678901"},
    {"1/1/1234567890a", false},
};

TEST(CheckDate, AcceptsOrRejectsEachTypedText) {
  for (const DateCase& c : kDateCases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    const std::string cleaned = RemoveBlanks(c.typed);
    EXPECT_EQ(cleaned, c.cleaned ? c.cleaned : c.typed);
    const Result<DateFields> checked = CheckCleanDate(cleaned);
    ASSERT_EQ(checked.ok(), c.accepted);
    if (checked) {
      EXPECT_EQ(FieldsOf(*checked),
                (ReadFields{c.month, c.day, c.year, c.month_text, c.day_text, c.year_text}));
    } else {
      EXPECT_EQ(checked.refusal().text, kBadDateMessage);
    }
    // The reader of a typed date gives the same numbers or the same
    // refusal, blanks and all.
    const Result<TypedDate> read = ReadTypedDate(c.typed);
    ASSERT_EQ(read.ok(), c.accepted);
    if (read) {
      EXPECT_EQ(*read, (TypedDate{c.month, c.day, c.year}));
    } else {
      EXPECT_EQ(read.refusal().text, kBadDateMessage);
    }
  }
}

// What the one pass says of a text, read in place (followed by bytes that
// would make another date of it, were they read as its own) and read from
// the text alone, held against the checker's general path: the same
// verdict and numbers, or undecided, which is only for a field of more
// than nine digits. "" when all agree.
std::string OnePassDisagrees(const std::string& text) {
  const std::string in_place = text + "1/2/3/4/5/6/7/89";
  WholeTypedDate in_place_numbers;
  const OnePassVerdict in_place_verdict =
      ReadPaddedDateInOnePass(std::string_view(in_place).substr(0, text.size()), in_place_numbers);
  const OnePassDate alone = ReadDateInOnePass(text);
  const Result<DateFields> checked = CheckCleanDate(RemoveBlanks(text));
  const std::string cleaned = RemoveBlanks(text);
  const bool long_field = cleaned.find_first_not_of("/-") != std::string::npos && [&] {
    std::size_t run = 0, longest = 0;
    for (char c : cleaned) {
      run = c >= '0' && c <= '9' ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    return longest > 9;
  }();
  auto numbers_of = [](const WholeTypedDate& n) {
    return TypedDate{static_cast<float>(n.month), static_cast<float>(n.day),
                     static_cast<float>(n.year)};
  };
  if (in_place_verdict != alone.verdict) return "in place and alone differ";
  if (alone.verdict == OnePassVerdict::kUndecided) {
    return long_field ? "" : "undecided without a long field";
  }
  if ((alone.verdict == OnePassVerdict::kAccepted) != checked.ok()) return "verdicts differ";
  if (!checked) return "";
  if (numbers_of(alone.numbers) != checked->numbers) return "numbers differ";
  if (numbers_of(in_place_numbers) != checked->numbers) return "numbers in place differ";
  return "";
}

// Every text of up to six characters of those dates are made of (and one
// that no date holds): each field's digits in one run or broken by blanks,
// too few characters, separators anywhere.
TEST(ReadDateInOnePass, GivesTheCheckersVerdictOnEveryShortText) {
  const std::string alphabet = "0129/- \tx";
  std::size_t disagreeing = 0;
  std::string first;
  std::string text;
  for (std::size_t size = 0; size <= 6; ++size) {
    std::size_t count = 1;
    for (std::size_t k = 0; k < size; ++k)
      count *= alphabet.size();
    text.assign(size, ' ');
    for (std::size_t index = 0; index < count; ++index) {
      for (std::size_t k = 0, rest = index; k < size; ++k, rest /= alphabet.size())
        text[k] = alphabet[rest % alphabet.size()];
      const std::string why = OnePassDisagrees(text);
      if (why.empty()) continue;
      if (disagreeing++ == 0) first = "\"" + text + "\": " + why;
    }
  }
  EXPECT_EQ(disagreeing, 0u) << "first: " << first;
}

// The forms dates come in, at the edges of every field: months 0 to 13,
// days 0 to 32, years of every length the calendar turns on (0, 05, 0050,
// 1752, 1753, 47686, 47687 and past what a field of nine digits holds),
// both separators, and blanks around, between and within the fields; up to
// a block long and longer.
TEST(ReadDateInOnePass, GivesTheCheckersVerdictOnEveryFormAndEdge) {
  const char* const months[] = {"",   "0",  "1",  "9",  "00",  "01",
                                "09", "10", "12", "13", "012", "0013"};
  const char* const days[] = {"", "0", "1", "9", "01", "29", "31", "32", "031"};
  const char* const years[] = {"",          "0",          "05",         "43",    "0050",
                               "99",        "100",        "1752",       "1753",  "1999",
                               "2000",      "47686",      "47687",      "99999", "00001753",
                               "123456789", "1234567890", "00000000012"};
  // Where blanks go: none, around the separators, before and after, and
  // within the month (which joins its digits).
  const char* const layouts[] = {"M/D/Y",    "M / D / Y",   " M/D/Y",
                                 "M/D/Y \t", " M / D / Y ", "1 M/D/Y"};
  std::size_t disagreeing = 0, tried = 0;
  std::string first;
  for (const char* layout : layouts) {
    for (const char* separators : {"//", "--", "-/", "/-"}) {
      for (const char* month : months) {
        for (const char* day : days) {
          for (const char* year : years) {
            std::string text;
            int separator = 0;
            for (const char* c = layout; *c != 0; ++c) {
              if (*c == 'M')
                text += month;
              else if (*c == 'D')
                text += day;
              else if (*c == 'Y')
                text += year;
              else if (*c == '/')
                text += separators[separator++];
              else
                text += *c;
            }
            ++tried;
            const std::string why = OnePassDisagrees(text);
            if (why.empty()) continue;
            if (disagreeing++ == 0) first = "\"" + text + "\": " + why;
          }
        }
      }
    }
  }
  EXPECT_EQ(disagreeing, 0u) << "first: " << first << " (of " << tried << ")";
  // A few that are neither: one separator, three, an ISO date, quotes.
  for (const char* text : {"12/31", "01/02", "1/2/3/4", "1943-09-15", "\"9/15/43\"", "9/15/43x",
                           "9/15/43 1", "              9/15/43"}) {
    EXPECT_EQ(OnePassDisagrees(text), "") << text;
  }
}

TEST(SplitDate, AgreesWithTheCheckerOnEveryAcceptedDate) {
  for (const DateCase& c : kDateCases) {
    if (!c.accepted) continue;
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    const std::string cleaned = RemoveBlanks(c.typed);
    const Result<DateFields> split = SplitDateText(cleaned);
    ASSERT_TRUE(split.ok());
    EXPECT_EQ(FieldsOf(*split), FieldsOf(*CheckCleanDate(cleaned)));
  }
}

TEST(SplitDate, FailsWithItsOwnName) {
  // The splitter cleans nothing and has no length or character test, so a
  // blank in front of the month empties its value.
  for (const char* text : {"13/1/50", " 9/15/43", "9/15/43/1", "9.15.43", "", "1/1/-5"}) {
    SCOPED_TRACE(text);
    const Result<DateFields> split = SplitDateText(text);
    ASSERT_FALSE(split.ok());
    EXPECT_EQ(split.refusal().text, kSplitterName);
  }
}

TEST(SplitDate, AcceptsShortTextsTheCheckerWouldRefuseByLength) {
  const Result<DateFields> split = SplitDateText("1/2");
  ASSERT_TRUE(split.ok());
  EXPECT_EQ(FieldsOf(*split), (ReadFields{1, 2, 0, "1", "2", ""}));
  EXPECT_FALSE(CheckCleanDate("1/2").ok());
}

TEST(RemoveBlanks, RemovesOnlyBlanksAndTabs) {
  EXPECT_EQ(RemoveBlanks(" a\tb  c\t"), "abc");
  EXPECT_EQ(RemoveBlanks("\n\r\v\f x"), "\n\r\v\fx");
  EXPECT_EQ(RemoveBlanks(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(RemoveBlanks(""), "");
}

TEST(FieldValue, ReadsTheLeadingNumberAsTheNearestSingle) {
  struct Case {
    const char* text;
    float expected;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"+5", 0},
      {" 5", 0},
      {"--5", 0},
      {"007", 7},
      {"-5", -5},
      {"43/1", 43},
      {"12a", 12},
      {"1e5", 1},
      {"1.9", 1},
      {"16777217", 16777216},  // halfway: ties to even
      {"16777219", 16777220},
      // 2^60 + 2^36 + 1 lies just above halfway between two singles; through a
      // double it would first become the halfway point and then round down.
      {"1152921573326323713", 1152921642045800448.0f},
      {"340282356779733661637539395458142568447", FLT_MAX},
      {"340282356779733661637539395458142568448", INFINITY},
      {"9999999999999999999999999999999999999999", INFINITY},
      {"-9999999999999999999999999999999999999999", -INFINITY},
      {"0000000000000000000000000000000000000000000001", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FieldValue(c.text), c.expected);
  }
}

}  // namespace
}  // namespace velquora
