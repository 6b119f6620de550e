// The dialog's record: each step reads and writes its named fields, and
// leaves the others as they were.
#include "frontend/dialog/record_steps.h"

#include <gtest/gtest.h>

#include <string>

namespace velquora {
namespace {

// A record full of leftovers, so that every field a step must write is seen
// to be written.
DriverState StateWithLeftovers(std::string date_text) {
  DriverState state;
  state.DateText = std::move(date_text);
  state.DateError = "leftover";
  state.DateMonth = state.DateDay = state.DateYear = 77;
  state.MonthText = state.DayText = state.YearText = "leftover";
  return state;
}

TEST(SplitDate, WritesTheNumbersAndTextsOrTheRejectionValues) {
  struct Case {
    std::string text;
    std::string error;  // DateError afterwards
    float month, day, year;
    std::string month_text, day_text, year_text;
  };
  const Case cases[] = {
      {"09-15-1943", "leftover", 9, 15, 1943, "09", "15", "1943"},
      {"9/15/", "leftover", 9, 15, 0, "9", "15", ""},
      {"1/2", "leftover", 1, 2, 0, "1", "2", ""},  // no length test in the splitter
      {"13/1/50", "parser-a", 0, 0, 0, "Err.", "Err.", "Err."},
      {" 9/15/43", "parser-a", 0, 0, 0, "Err.", "Err.", "Err."},  // nor a cleaning
      {"9/15/43/1", "parser-a", 0, 0, 0, "Err.", "Err.", "Err."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DriverState state = StateWithLeftovers(c.text);
    SplitDate(state);
    EXPECT_EQ(state.DateError, c.error);
    EXPECT_EQ(state.DateText, c.text);
    EXPECT_EQ(state.DateMonth, c.month);
    EXPECT_EQ(state.DateDay, c.day);
    EXPECT_EQ(state.DateYear, c.year);
    EXPECT_EQ(state.MonthText, c.month_text);
    EXPECT_EQ(state.DayText, c.day_text);
    EXPECT_EQ(state.YearText, c.year_text);
  }
}

TEST(CountDayNumber, WritesTheCountOrTheCalendarsFailure) {
  struct Case {
    float month, day, year;
    float day_number;
    std::string error, year_range_text;
  };
  const Case cases[] = {
      {9, 15, 43, 69763, "before", ""},  // a count leaves DateError alone
      {2, 30, 1943, 69566, "before", ""},
      {12, 31, 1752, 0, "daynum-r", "The year 1753 is the earliest this system works."},
      {1, 1, 47687, 0, "daynum-r", "The year 47686 is the latest this system works."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    DriverState state;
    state.DateMonth = c.month;
    state.DateDay = c.day;
    state.DateYear = c.year;
    state.DateError = "before";
    state.DayNumber = 5;
    CountDayNumber(state);
    EXPECT_EQ(state.DayNumber, c.day_number);
    EXPECT_EQ(state.DateError, c.error);
    EXPECT_EQ(state.YearRangeText, c.year_range_text);
    EXPECT_EQ(state.DateYear, c.year);  // the typed year is never changed
  }
}

TEST(CompareCycles, WritesTheFourPercentagesEitherWayRound) {
  for (const auto& [first, second] : {std::pair{69763.0f, 90324.0f}, {90324.0f, 69763.0f}}) {
    DriverState state;
    state.DayCount1 = first;
    state.DayCount2 = second;
    CompareCycles(state);
    EXPECT_EQ(state.PhysicalPercent, 91);
    EXPECT_EQ(state.EmotionalPercent, 35);
    EXPECT_EQ(state.IntellectualPercent, 87);
    EXPECT_EQ(state.AveragePercent, 71);
  }
}

}  // namespace
}  // namespace velquora
