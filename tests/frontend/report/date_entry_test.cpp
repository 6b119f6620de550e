/*
 * Checks how typed dates of birth become day numbers, or a refusal in words, through two entry
 * points. EnterDate gets the text as typed, and its numbers are compared with what SplitDateText
 * reads from the same date without its blanks. ReadScriptDate also gets ISO dates and quoted
 * items, and its item is compared as well as its count. Both tests walk a table in which an empty
 * refusal text marks a date that must be accepted.
 */
#include "frontend/report/date_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "dates/date_parser.h"

namespace velquora {
namespace {

constexpr const char* kBad = "* * * BAD DATE INPUT * * *";
constexpr const char* kEarly = "The year 1753 is the earliest this system works.";
constexpr const char* kLate = "The year 47686 is the latest this system works.";

TEST(EnterDate, AcceptsWhatTheCheckerAndCalendarTakeAndSaysWhyNot) {
  struct Case {
    std::string typed;
    std::string cleaned;  // the dialog's birth date, for the numbers below
    std::string refusal;
    float day_number;  // when accepted
  };
  // A day past its month's end counts on: 2/30/1943 stands for March 2, 197 days before 9/15/43,
  // hence 69763 - 197 = 69566. An empty year counts as 1900, so 9/15/ gives 54058, 15705 days
  // before the same day in 1943.
  const Case cases[] = {
      {"9/15/43", "9/15/43", "", 69763},
      {" 9 / 15 /\t43 ", "9/15/43", "", 69763},
      {"09-15-1943", "09-15-1943", "", 69763},
      {"2/30/1943", "2/30/1943", "", 69566},
      {"1/1/1753", "1/1/1753", "", 111},
      {"9/15/", "9/15/", "", 54058},
      {"13/1/50", "13/1/50", kBad, 0},
      {"9.15.43", "9.15.43", kBad, 0},
      {"", "", kBad, 0},
      {"9/15/43/1", "9/15/43/1", kBad, 0},
      {"12/31/1752", "12/31/1752", kEarly, 0},
      {"1/1/100", "1/1/100", kEarly, 0},
      {"1/1/47687", "1/1/47687", kLate, 0},
      {"1/1/99999999999999999999999999999999999999999",
       "1/1/99999999999999999999999999999999999999999", kLate, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const Result<CountedDate> entry = EnterDate(c.typed);
    EXPECT_EQ(entry.ok(), c.refusal.empty());
    // A refused entry holds no day number, so the loop must go on before the entry is
    // dereferenced.
    if (!entry) {
      EXPECT_EQ(entry.refusal().text, c.refusal);
      continue;
    }
    // Exact comparison works because a float holds every whole number of this size exactly.
    EXPECT_EQ(entry->day_number, c.day_number);
    // The numbers are those the splitter reads from the cleaned date.
    const Result<DateFields> split = SplitDateText(c.cleaned);
    ASSERT_TRUE(split.ok());
    EXPECT_EQ(entry->numbers, split->numbers);
  }
}

// The dates of the scripting commands: the dialog's item and date, or an ISO
// date; each refusal in words.
TEST(ReadScriptDate, TakesTheItemThenTheDialogsFormOrIso) {
  struct Case {
    std::string given;
    std::string item;  // accepted: the item, and its count
    float day_number;
    std::string why;  // refused
  };
  const Case cases[] = {
      {"9/15/43", "9/15/43", 69763, ""},
      {"1943-09-15", "1943-09-15", 69763, ""},
      {" \"9/15/43\" ", "9/15/43", 69763, ""},
      {"\"9/15/43", "9/15/43", 69763, ""},
      {"  9 / 15 / 43  ", "9 / 15 / 43", 69763, ""},
      {"\" 1943-09-15 \"", " 1943-09-15 ", 69763, ""},
      {"0012-01-05", "0012-01-05", 55961, ""},  // the dialog's 12/1/1905 comes first
      {"9/15,43", "", 0, "a comma divides it into two answers, where one is asked for"},
      {"\"9/15\",43", "", 0, "more follows the closing quote"},
      {"\"9/15/43\" x", "", 0, "more follows the closing quote"},
      {"1950-13-01", "", 0, "there is no month 13"},
      {"13/1/50", "", 0, "there is no month 13; dates are month first: did you mean 1/13/50?"},
      {"1/1/1700", "", 0, kEarly},
      {"1700-01-01", "", 0, kEarly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const Result<CountedDate> date = ReadScriptDate(c.given);
    // A mismatch here ends the whole test, so the cases after it do not run.
    ASSERT_EQ(date.ok(), c.why.empty());
    if (!date) {
      EXPECT_EQ(date.refusal().text, c.why);
      continue;
    }
    // Blanks outside the quotes are dropped, those inside them or between the numbers stay.
    EXPECT_EQ(date->item, c.item);
    EXPECT_EQ(date->day_number, c.day_number);
  }
}

}  // namespace
}  // namespace velquora
