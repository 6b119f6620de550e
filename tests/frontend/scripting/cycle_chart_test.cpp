#include "frontend/scripting/cycle_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "frontend/scripting/chart_command.h"
#include "frontend/scripting/pair_report.h"
#include "support/reference_calendar.h"

namespace velquora {
namespace {

// Dates as the chart writes them, month first, on the tests' own calendar.
struct Date {
  int month, day, year;
};
std::int64_t CountOf(const Date& date) {
  return support::DaysFromCivil(date.year, date.month, date.day) -
         support::DaysFromCivil(1753, 1, 1) + 111;
}
Date NextDay(const Date& date) {
  const support::CivilDate next = support::NextDay({date.year, date.month, date.day});
  return {static_cast<int>(next.month), static_cast<int>(next.day), static_cast<int>(next.year)};
}
std::string Text(const Date& date) {
  char text[40];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.month, date.day, date.year);
  return text;
}

// The chart's row of one day: a run of its own, its line feed gone.
std::string RowOf(const CycleChart& chart, std::int64_t day) {
  std::string row;
  chart.AppendRows(row, day, 1);
  EXPECT_TRUE(row.ends_with('\n')) << row;
  row.pop_back();
  return row;
}

// The row the test expects: each cycle's letter in the cell nearest to
// (sin(2 pi days / length) + 1) / 2 of the axis, "*" where two meet, "|" on
// the empty zero cell.
// The date column is "mm/dd/yyyy " unless the chart reaches five-digit years.
std::string ExpectedRow(const Date& date, const std::vector<std::int64_t>& births, int width,
                        int date_columns = 11) {
  const int room = width - date_columns;
  const int cells = room % 2 == 1 ? room : room - 1;
  std::string axis(static_cast<std::size_t>(cells), ' ');
  axis[static_cast<std::size_t>(cells / 2)] = '|';
  std::vector<int> count(static_cast<std::size_t>(cells), 0);
  const char* letters[] = {"PEI", "pei"};
  const double lengths[] = {23, 28, 33};
  for (std::size_t p = 0; p < births.size(); ++p) {
    for (int k = 0; k < 3; ++k) {
      // The phase from the remainder, exact at any age.
      const double days = static_cast<double>(CountOf(date) - births[p]);
      const double value =
          std::sin(2 * std::numbers::pi * std::fmod(days, lengths[k]) / lengths[k]);
      const auto cell = static_cast<std::size_t>(std::lround((value + 1) / 2 * (cells - 1)));
      axis[cell] = ++count[cell] > 1 ? '*' : letters[p][k];
    }
  }
  std::string row = Text(date);
  row.resize(static_cast<std::size_t>(date_columns), ' ');
  row += axis;
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

TEST(CycleChart, RowsStandWhereTheSineSaysForEveryWidth) {
  const std::vector<std::int64_t> births = {CountOf({9, 15, 1943}), CountOf({12, 31, 1999})};
  for (int width : {40, 41, 80, 81, 200}) {
    for (std::size_t people = 1; people <= 2; ++people) {
      SCOPED_TRACE("width " + std::to_string(width) + ", people " + std::to_string(people));
      std::vector<ChartPerson> persons;
      std::vector<std::int64_t> used(births.begin(), births.begin() + people);
      for (std::int64_t birth : used)
        persons.push_back({"X", birth});
      Date date{2, 20, 2000};  // across a leap day and a year's end
      const CycleChart chart(persons, CountOf(date), width);
      for (int day = 0; day < 400; ++day, date = NextDay(date)) {
        const std::string row = RowOf(chart, CountOf(date));
        ASSERT_EQ(row, ExpectedRow(date, used, width)) << Text(date);
        ASSERT_LE(row.size(), static_cast<std::size_t>(width));
      }
    }
  }
}

// A chart that reaches the years from 10000 widens its date column by one
// for every row, so that rows keep the width and marks stand on the axis:
// the first five-digit year and the calendar's last days.
TEST(CycleChart, FiveDigitYearsWidenTheDateColumnOfEveryRow) {
  const std::vector<std::int64_t> births = {CountOf({1, 1, 1970}), CountOf({2, 2, 1980})};
  for (int width : {40, 80}) {
    for (const Date& first : {Date{12, 25, 9999}, Date{12, 18, 47686}}) {
      SCOPED_TRACE("width " + std::to_string(width) + " from " + Text(first));
      const std::int64_t first_day = CountOf(first);
      const CycleChart chart({{"A", births[0]}, {"B", births[1]}}, first_day, width,
                             first_day + 13);
      const std::vector<std::string> heading = chart.Heading();
      const std::string& markers = heading.back();
      EXPECT_EQ(markers.find('+'), 12u) << markers;
      EXPECT_LE(markers.size(), static_cast<std::size_t>(width));
      EXPECT_EQ(heading[heading.size() - 2].find("-100%"), 12u);
      Date date = first;
      for (int day = 0; day < 14; ++day, date = NextDay(date)) {
        const std::string row = RowOf(chart, CountOf(date));
        ASSERT_EQ(row, ExpectedRow(date, births, width, 12)) << Text(date);
        ASSERT_LE(row.size(), static_cast<std::size_t>(width));
      }
    }
  }
  // Four-digit years alone keep the narrower column.
  EXPECT_EQ(CycleChart({{"A", births[0]}}, CountOf({1, 1, 9999}), 80, CountOf({12, 31, 9999}))
                .Heading()
                .back()
                .find('+'),
            11u);
}

// Rows written in a run step the date and each cycle on from the first
// day; they must be the rows of each day on its own, across a birth (days
// alive below 0, then from 0), leap days and the step into year 10000.
TEST(CycleChart, RowsInARunAreTheRowsOfEachDay) {
  struct Case {
    Date first, birth1, birth2;
    int days;
  };
  const Case cases[] = {
      {{1, 1, 1999}, {3, 1, 2000}, {2, 29, 2000}, 800},
      {{6, 1, 9999}, {1, 1, 1753}, {12, 25, 9999}, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.first));
    const std::int64_t first = CountOf(c.first);
    const CycleChart chart({{"A", CountOf(c.birth1)}, {"B", CountOf(c.birth2)}}, first, 80,
                           first + c.days - 1);
    std::string run;
    chart.AppendRows(run, first, c.days);
    std::string one_by_one;
    for (int day = 0; day < c.days; ++day)
      one_by_one += RowOf(chart, first + day) + "\n";
    EXPECT_EQ(run, one_by_one);
  }
}

// On the birthday every cycle stands at 0, so the three share the middle;
// a quarter of the emotional cycle later it stands at +100%, the last cell.
TEST(CycleChart, AnchorsOfTheAxis) {
  const std::int64_t birth = CountOf({1, 1, 2000});
  const CycleChart chart({{"Ann", birth}}, birth, 80);
  EXPECT_EQ(RowOf(chart, birth), "01/01/2000" + std::string(35, ' ') + "*");
  EXPECT_EQ(RowOf(chart, birth + 7).substr(11 + 68), "E");
  EXPECT_EQ(RowOf(chart, birth + 21)[11], 'E');  // three quarters: -100%, the first cell
  const std::vector<std::string> heading = chart.Heading();
  ASSERT_GE(heading.size(), 3u);
  EXPECT_EQ(heading[heading.size() - 2], std::string(11, ' ') + "-100%" + std::string(29, ' ') +
                                             "0%" + std::string(28, ' ') + "+100%");
  // 69 cells: the odd number that fits 80 columns after the date.
  EXPECT_EQ(heading.back(), std::string(11, ' ') + "+" + std::string(16, '-') + "+" +
                                std::string(16, '-') + "+" + std::string(16, '-') + "+" +
                                std::string(16, '-') + "+");
}

// Under more than 20 rows stand the marker row, the axis labels, a blank
// and the key again, the heading's own lines, wrapped as there; under 20
// or fewer, nothing.
TEST(CycleChart, LongChartsRepeatTheAxisAndTheKeyUnderTheRows) {
  struct Case {
    std::size_t people;
    int width;
    std::vector<std::string> key;
  };
  const std::vector<ChartPerson> people = {{"Ann", CountOf({9, 15, 1943})},
                                           {"Bob", CountOf({12, 31, 1999})}};
  const Case cases[] = {
      {1, 80, {"P physical (23 days), E emotional (28), I intellectual (33), * shared cell"}},
      {2, 80, {"P p physical (23 days), E e emotional (28), I i intellectual (33), * shared cell"}},
      {2,
       40,
       {"P p physical (23 days),", "  E e emotional (28),",
        "  I i intellectual (33), * shared cell"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.people) + " at " + std::to_string(c.width));
    const CycleChart chart({people.begin(), people.begin() + static_cast<long>(c.people)},
                           CountOf({6, 15, 2026}), c.width);
    const std::vector<std::string> heading = chart.Heading();
    EXPECT_TRUE(chart.Footing(20).empty());
    std::vector<std::string> expected = {heading.back(), heading[heading.size() - 2], ""};
    expected.insert(expected.end(), c.key.begin(), c.key.end());
    EXPECT_EQ(chart.Footing(21), expected);
    EXPECT_EQ(chart.Footing(100000), expected);
    // The same key as the heading's, above its blank line.
    const auto blank = std::ranges::find(heading, "");
    ASSERT_NE(blank, heading.end());
    EXPECT_EQ(std::vector<std::string>(blank - static_cast<long>(c.key.size()), blank), c.key);
  }
}

ChartCommand Command(std::vector<std::string_view> operands, std::optional<std::string_view> from,
                     int days = 29, int width = 80) {
  ChartCommand command;
  command.operands = std::move(operands);
  command.from = from;
  command.days = days;
  command.width = width;
  return command;
}

// The header's percentages are compare's for the same two people; its
// lines name them, their birth dates and their days alive, within the width.
TEST(PlanChart, HeaderAgreesWithCompare) {
  const Result<ComparedPair> pair = ComparePair({"Ann", "9/15/43", "Bob", "12/31/1999"});
  ASSERT_TRUE(pair.ok());
  std::string tsv;
  AppendPairTabSeparated(tsv, *pair);
  ASSERT_EQ(tsv, "Ann\tBob\t91\t35\t87\t71");

  const Result<ChartPlan> plan =
      PlanChart(Command({"Ann", "9/15/43", "Bob", "12/31/1999"}, "6/15/2026"), {});
  ASSERT_TRUE(plan.ok()) << plan.refusal().text;
  const std::int64_t first = CountOf({6, 15, 2026});
  EXPECT_EQ(plan->first_day, first);
  EXPECT_EQ(plan->days, 29);
  const std::vector<std::string> heading = plan->chart.Heading();
  const std::vector<std::string> expected = {
      "Ann (P E I): born 09/15/1943, " + std::to_string(first - CountOf({9, 15, 1943})) +
          " days alive on 06/15/2026",
      "Bob (p e i): born 12/31/1999, " + std::to_string(first - CountOf({12, 31, 1999})) +
          " days alive on 06/15/2026",
      "Compatibility: physical 91%, emotional 35%, intellectual 87%, average 71%",
  };
  for (std::size_t k = 0; k < expected.size(); ++k)
    EXPECT_EQ(heading[k], expected[k]);
}

TEST(PlanChart, NarrowHeadersWrapAndNamesCountInCodes) {
  Result<ChartPlan> plan = PlanChart(Command({"Jos\xc3\xa9", "2/29/2000"}, "3/1/2000", 1, 40), {});
  ASSERT_TRUE(plan.ok());
  const std::vector<std::string> heading = plan->chart.Heading();
  EXPECT_EQ(heading[0], "Jos\xc3\xa9 (P E I): born 02/29/2000,");
  EXPECT_EQ(heading[1], "  1 days alive on 03/01/2000");
  for (const std::string& line : heading)
    EXPECT_LE(line.size(), 41u) << line;  // the one e-acute is two bytes
  // The compatibility line breaks between its figures like any other.
  plan = PlanChart(Command({"Ann", "9/15/43", "Bob", "12/31/1999"}, "6/15/2026", 1, 40), {});
  ASSERT_TRUE(plan.ok());
  const std::vector<std::string> two = plan->chart.Heading();
  const auto compatibility = std::find_if(two.begin(), two.end(), [](const std::string& line) {
    return line.starts_with("Compatibility:");
  });
  ASSERT_NE(compatibility, two.end());
  EXPECT_EQ(*compatibility, "Compatibility: physical 91%,");
  EXPECT_EQ(compatibility[1], "  emotional 35%, intellectual 87%,");
  EXPECT_EQ(compatibility[2], "  average 71%");
  for (const std::string& line : two)
    EXPECT_LE(line.size(), 40u) << line;
}

TEST(PlanChart, TodayUnlessTheCommandNamesADay) {
  const Result<ChartPlan> plan =
      PlanChart(Command({"A", "1/1/1753"}, std::nullopt), {.year = 1776, .month = 7, .day = 4});
  ASSERT_TRUE(plan.ok());
  EXPECT_EQ(plan->first_day, 8696);
}

TEST(PlanChart, RefusalsNameWhatWasGivenAndWhy) {
  const std::string long_date = "1/1/1" + std::string(252, ' ');
  struct Case {
    ChartCommand command;
    std::string why;
  };
  const Case cases[] = {
      {Command({"A", "13/1/50"}, std::nullopt),
       "date of birth 1 '13/1/50': there is no month 13; dates are month first: did you mean "
       "1/13/50?"},
      {Command({"A", "1/1/50", "B", "1/1/1700"}, std::nullopt),
       "date of birth 2 '1/1/1700': The year 1753 is the earliest this system works."},
      {Command({"A\xe2\x98\x83", "1/1/50"}, std::nullopt),
       "name 1 'A\xe2\x98\x83': code page 437 has no '\xe2\x98\x83' (U+2603)"},
      {Command({"A", "1/1/50"}, "1/1/100"),
       "--from date '1/1/100': The year 1753 is the earliest this system works."},
      {Command({"A", long_date}, std::nullopt),
       "date of birth 1 '" + long_date.substr(0, 80) +
           "...' (257 bytes): 257 characters, over the 255 an answer holds"},
      // Each day named in the form its date was given in; today, which
      // was not typed, as an ISO date.
      {Command({"A", "1/1/50"}, "12/31/47686", 2),
       "2 days from 12/31/47686 run past 12/31/47686, the latest day this system counts"},
      {Command({"A", "1/1/50"}, "47686-12-30", 5),
       "5 days from 47686-12-30 run past 47686-12-31, the latest day this system counts"},
      // No day before a birth, as cycles refuses it: a first day given, or
      // today before a birth date in the future.
      {Command({"Ann", "1/1/2000"}, "6/15/26", 2),
       "the first day, 06/15/1926, is before the date of birth, 01/01/2000: the cycles start on "
       "the day of birth"},
      {Command({"Ann", "2000-01-01"}, " 1926-06-15 ", 2),
       "the first day, 1926-06-15, is before the date of birth, 2000-01-01: the cycles start on "
       "the day of birth"},
      {Command({"A", "1/1/50", "B", "1/2/2026"}, std::nullopt),
       "the first day, 2026-01-01, is before date of birth 2, 01/02/2026: the cycles start on the "
       "day of birth"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Result<ChartPlan> plan = PlanChart(c.command, {.year = 2026, .month = 1, .day = 1});
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.refusal().text, c.why);
  }
  EXPECT_TRUE(
      PlanChart(Command({"A", "1/1/50"}, "12/31/47686", 1), {.year = 2026, .month = 1, .day = 1})
          .ok());
}

}  // namespace
}  // namespace velquora
