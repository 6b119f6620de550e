/*
 * Checks how a day typed after an option becomes a day number, or the refusal text shown in its
 * place. One table drives a single loop: each text goes to DayGiven with a fixed today, and
 * whether the row's date is filled in decides which of the two outcomes is required. Notes and
 * refusals are compared whole, so a change of wording breaks the test.
 */
#include "frontend/scripting/command_words.h"

#include <gtest/gtest.h>

#include <string>

#include "dates/civil.h"

namespace velquora {
namespace {

// A day given to --from or --on: a date, or today and the days from it,
// each refused in words; a date's note comes with it.
TEST(DayGiven, ReadsDatesAndTodayWithItsDays) {
  const CivilDate today{.year = 2026, .month = 6, .day = 15};
  struct Case {
    std::string given;
    CivilDate day;  // when taken
    // The exact refusal when day is left as {}, otherwise the note, which is empty when nothing
    // needs saying.
    std::string note_or_refusal;
  };
  // The offsets are counted from the fixed today: 15 June is day 166 of 2026, so 200 days on is
  // day 366, one past the year's 365, which gives 1 January 2027.
  const Case cases[] = {
      {"today", today, ""},
      {"TODAY", today, ""},
      {" today + 7 ", {.year = 2026, .month = 6, .day = 22}, ""},
      {"today-365", {.year = 2025, .month = 6, .day = 15}, ""},
      {"today+0", today, ""},
      {"today+200", {.year = 2027, .month = 1, .day = 1}, ""},
      {"2026-06-15", today, ""},
      {"6/15/26",
       {.year = 1926, .month = 6, .day = 15},
       "--from date '6/15/26' is read as 1926-06-15; write the year in full (6/15/2026 or "
       "2026-06-15) to mean another century"},
      {"today+",
       {},
       "--from date 'today+': write today, today+N or today-N, N a whole number of days"},
      {"today+7d",
       {},
       "--from date 'today+7d': write today, today+N or today-N, N a whole number of days"},
      {"today++7",
       {},
       "--from date 'today++7': write today, today+N or today-N, N a whole number of days"},
      {"today+1234567890",
       {},
       "--from date 'today+1234567890': write today, today+N or today-N, N a whole number of days"},
      {"today-999999",
       {},
       "--from date 'today-999999': that day is outside 01/01/1753 to 12/31/47686, the days this "
       "system counts"},
      {"today+16705000",
       {},
       "--from date 'today+16705000': that day is outside 01/01/1753 to 12/31/47686, the days "
       "this system counts"},
      {"tod", {}, "--from date 'tod': too short for a date: 3 characters, at least 5 (mm/dd/yy)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const Result<GivenDay> day = DayGiven("--from date", c.given, today);
    // Year 0 marks a row whose day was left as {}, so a refusal is due.
    if (c.day.year == 0) {
      ASSERT_FALSE(day.ok());
      EXPECT_EQ(day.refusal().text, c.note_or_refusal);
      continue;
    }
    ASSERT_TRUE(day.ok()) << day.refusal().text;
    EXPECT_EQ(CivilDateOf(day->day_number), c.day);
    EXPECT_EQ(day->note, c.note_or_refusal);
  }
}

}  // namespace
}  // namespace velquora
