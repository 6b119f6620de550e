#include "dates/date_reasons.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dates/civil.h"
#include "dates/date_parser.h"
#include "dates/day_number.h"

namespace velquora {
namespace {

// The reasons agree with the checker: one is given exactly for the texts it
// refuses, whatever the mix of digits, separators and other characters.
TEST(WhyCheckerRefuses, GivesAReasonExactlyWhenTheCheckerRefuses) {
  // The fixed seed makes each run try the same texts, so a failure can be repeated.
  std::mt19937 random(21);
  // Slash and hyphen appear twice, so a quarter of the characters drawn are separators and more
  // texts come near the shape of a date.
  const std::string alphabet = "0123456789//--.a";
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 12, ' ');
    for (char& c : text)
      c = alphabet[random() % alphabet.size()];
    SCOPED_TRACE(text);
    EXPECT_EQ(WhyCheckerRefuses(text).empty(), CheckCleanDate(text).ok());
  }
}

// A refused date that reads as one written another way says how to write
// it: day first, or without separators in the orders people write so.
TEST(WhyCheckerRefuses, HintsAtTheDateMeant) {
  struct Case {
    std::string text, why;
  };
  const Case cases[] = {
      {"15/09/1943", "there is no month 15; dates are month first: did you mean 9/15/1943?"},
      {"31-12-99", "there is no month 31; dates are month first: did you mean 12/31/99?"},
      {"13/1/0050", "there is no month 13; dates are month first: did you mean 1/13/0050?"},
      // Not a real day either way round, or a year not counted: the order alone.
      {"31/04/1943", "there is no month 31; dates are month first (mm/dd/yyyy)"},
      {"29/02/1900", "there is no month 29; dates are month first (mm/dd/yyyy)"},
      {"15/09/1700", "there is no month 15; dates are month first (mm/dd/yyyy)"},
      {"15/09/19/43", "there is no month 15; dates are month first (mm/dd/yyyy)"},
      // Neither field a month, or the month no day: nothing to suggest.
      {"13/13/1950", "there is no month 13"},
      {"32/01/1950", "there is no month 32"},
      {"0/1/50", "there is no month 0"},
      {"19430915", "there is no month 19430915; write it as 9/15/1943 or 1943-09-15"},
      {"09151943", "there is no month 9151943; write it as 9/15/1943 or 1943-09-15"},
      {"091543", "there is no month 91543; write it as 9/15/43 or 1943-09-15"},
      {"20000229", "there is no month 20000229; write it as 2/29/2000 or 2000-02-29"},
      {"19000229",
       "there is no month 19000229; write it with separators, as mm/dd/yyyy or "
       "YYYY-MM-DD"},
      {"1234567",
       "there is no month 1234567; write it with separators, as mm/dd/yyyy or "
       "YYYY-MM-DD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WhyCheckerRefuses(c.text), c.why);
  }
}

TEST(ReadIsoDate, ReadsRealDatesAndSaysWhatIsWrong) {
  struct Case {
    std::string text;
    std::string why;  // empty: accepted
  };
  const Case cases[] = {
      {"1950-01-01", ""},
      {"2000-02-29", ""},
      {"47686-12-31", ""},
      {"1753-01-01", ""},
      {"1950-13-01", "there is no month 13"},
      {"1950-00-10", "there is no month 0"},
      {"1950-02-30", "February 1950 has 28 days"},
      {"1900-02-29", "February 1900 has 28 days"},
      {"2023-04-31", "April 2023 has 30 days"},
      {"2023-04-00", "there is no day 0"},
      {"2023-04-32", "there is no day 32"},
      {"1752-12-31", std::string(kTooEarlyText)},
      {"0043-09-15", std::string(kTooEarlyText)},
      {"47687-01-01", std::string(kTooLateText)},
      {"1950-1-1", "an ISO date is written YYYY-MM-DD, with two digits for the month and the day"},
      {"1950-01-01-",
       "an ISO date is written YYYY-MM-DD, with two digits for the month and the day"},
      {"1950-01/01",
       "an ISO date is written YYYY-MM-DD, with two digits for the month and the day"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(LooksLikeIsoDate(c.text));
    const Result<TypedDate> read = ReadIsoDate(c.text);
    EXPECT_EQ(read.ok() ? "" : read.refusal().text, c.why);
  }
  for (const char* not_iso : {"9/15/43", "09-15-1943", "123-01-01", "123456-01-01", "19a0-01-01"})
    EXPECT_FALSE(LooksLikeIsoDate(not_iso)) << not_iso;
}

// Every counted day, written as ISO, comes back as the same count.
TEST(ReadIsoDate, RoundTripsThroughTheCalendar) {
  for (std::int64_t day = kFirstCountedDay; day <= kLastCountedDay; day += 997) {
    const CivilDate date = CivilDateOf(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    const Result<TypedDate> read = ReadIsoDate(text);
    ASSERT_TRUE(read.ok()) << text;
    EXPECT_EQ(*DayNumberOf(*read), static_cast<float>(day)) << text;
  }
}

}  // namespace
}  // namespace velquora
