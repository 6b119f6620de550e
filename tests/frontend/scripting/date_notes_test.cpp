#include "frontend/scripting/date_notes.h"

#include <gtest/gtest.h>

#include <string>

#include "frontend/report/date_entry.h"

namespace velquora {
namespace {

constexpr DateNoteKinds kYear = static_cast<unsigned>(DateNoteKind::kTwoDigitYear);
constexpr DateNoteKinds kPast = static_cast<unsigned>(DateNoteKind::kPastMonthEnd);

// Which dates are noted, and what the note says each was read as: the
// day the calendar counts, and the same month and day a century on.
TEST(DateNote, SaysWhatATwoDigitYearOrADayPastItsMonthWasReadAs) {
  struct Case {
    std::string given;
    DateNoteKinds kinds;
    std::string note;  // as date of birth 1
  };
  const Case cases[] = {
      {"9/15/1943", 0, ""},
      {"1943-09-15", 0, ""},
      {"2/28/1943", 0, ""},
      {"2/29/2000", 0, ""},
      {"12/31/1999", 0, ""},
      {"3/4/05", kYear,
       "'3/4/05' is read as 1905-03-04; write the year in full (3/4/2005 or 2005-03-04) to mean "
       "another century"},
      {"9/15/", kYear,
       "'9/15/' is read as 1900-09-15; write the year in full (9/15/2000 or 2000-09-15) to mean "
       "another century"},
      {"1/1/0099", kYear,
       "'1/1/0099' is read as 1999-01-01; write the year in full (1/1/2099 or 2099-01-01) to mean "
       "another century"},
      {"2/30/1943", kPast,
       "'2/30/1943' is read as 1943-03-02: February 1943 has 28 days, and the days past its end "
       "count on into March"},
      {"2/29/1900", kPast,
       "'2/29/1900' is read as 1900-03-01: February 1900 has 28 days, and the days past its end "
       "count on into March"},
      {"4/31/2001", kPast,
       "'4/31/2001' is read as 2001-05-01: April 2001 has 30 days, and the days past its end count "
       "on into May"},
      // 1900 has no 29 February, 2000 has: the century on is a real day.
      {"2/29/00", kYear | kPast,
       "'2/29/00' is read as 1900-03-01: February 1900 has 28 days, and the days past its end "
       "count on into March; write the year in full (2/29/2000 or 2000-02-29) to mean another "
       "century"},
      {"2/31/43", kYear | kPast,
       "'2/31/43' is read as 1943-03-03: February 1943 has 28 days, and the days past its end "
       "count on into March; write the year in full (3/3/2043 or 2043-03-03) to mean another "
       "century"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const Result<CountedDate> date = ReadScriptDate(c.given);
    ASSERT_TRUE(date.ok());
    EXPECT_EQ(NoteKindsOf(date->numbers), c.kinds);
    if (c.kinds == 0) continue;
    EXPECT_EQ(DateNote("date of birth 1", c.given, date->numbers, c.kinds),
              "date of birth 1 " + c.note);
  }
  // Only the kinds asked for: the other may have been said already.
  const Result<CountedDate> both = ReadScriptDate("2/30/43");
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(DateNote("--from date", "2/30/43", both->numbers, kYear),
            "--from date '2/30/43' is read as 1943-03-02; write the year in full (3/2/2043 or "
            "2043-03-02) to mean another century");
}

// A date padded past a line's worth of blanks is taken, and repeated as
// every message repeats a long text: by its first 80 bytes and its length.
TEST(DateNote, QuotesALongDateByItsBeginning) {
  const std::string given = "2/30/43" + std::string(150, ' ');
  const Result<CountedDate> date = ReadScriptDate(given);
  ASSERT_TRUE(date.ok());
  EXPECT_EQ(DateNote("date of birth", given, date->numbers, kYear),
            "date of birth '2/30/43" + std::string(73, ' ') +
                "...' (157 bytes) is read as 1943-03-02; write the year in full (3/2/2043 or "
                "2043-03-02) to mean another century");
}

TEST(DateNote, CountsTheDatesAfterTheFirst) {
  EXPECT_EQ(MoreDatesNote(DateNoteKind::kTwoDigitYear, 1),
            "1 more date with a two-digit year was read in the 1900s");
  EXPECT_EQ(MoreDatesNote(DateNoteKind::kTwoDigitYear, 41),
            "41 more dates with a two-digit year were read in the 1900s");
  EXPECT_EQ(MoreDatesNote(DateNoteKind::kPastMonthEnd, 1),
            "1 more date with a day past the end of its month was counted on into the next month");
  EXPECT_EQ(MoreDatesNote(DateNoteKind::kPastMonthEnd, 2),
            "2 more dates with a day past the end of their month were counted on into the next "
            "month");
}

}  // namespace
}  // namespace velquora
