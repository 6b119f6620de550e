#include "dates/date_parser.h"

#include <gtest/gtest.h>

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
