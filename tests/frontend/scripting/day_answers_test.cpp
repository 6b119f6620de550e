// The day's answers held to `cycles` itself and to the test's own sine: the
// day command and the cycles command run through the commands' table on a
// recorded port, over many birth dates and days, every answer checked
// against the cycles' lines that follow the day.
#include "frontend/scripting/day_answers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/scripting/command_table.h"
#include "frontend/scripting/cycles_command.h"
#include "frontend/scripting/day_command.h"
#include "frontend/scripting/recorded_io.h"

namespace velquora {
namespace {

// Index k means the same cycle in kNames, in kLengths and in CyclesLine::values, so the three must
// keep one order.
constexpr const char* kNames[] = {"physical", "emotional", "intellectual"};
constexpr int kLengths[] = {23, 28, 33};

// One day's object from the JSON of cycles, the reference that the day command's answers are
// compared with.
struct CyclesLine {
  std::string date;
  std::int64_t days_alive = 0;
  int values[3] = {};
  std::string critical;  // the list as cycles writes it: "\"physical\",..."
};

// What the command says through the table, or the test fails.
std::string Said(std::string_view command, OptionWords words,
                 const CivilDate& today = {2026, 6, 15}) {
  // A fresh port for each run keeps one command's output out of the next, and its fixed today
  // makes runs without a date repeatable.
  RecordedIo io;
  io.today = today;
  const Result<int> status = FindCommand(command)->run(words, io);
  // This check doesn't stop the test: a failed run still returns whatever was written, and the
  // refusal text is shown with the failure.
  EXPECT_TRUE(status.ok() && *status == 0) << io.refused;
  return io.written;
}

// Builds one option for either command, since Option may be CyclesOption or DayOption; a flag such
// as kJson leaves the value empty.
template <typename Option>
OptionUse Use(Option option, std::string_view value = {}) {
  return {OptionId(option), value, {}};
}

// Runs cycles once for a stretch of days and parses its JSON into one CyclesLine for each day, in
// the order written, so that index n is n days after `from`.
std::vector<CyclesLine> CyclesFrom(std::string_view birth, std::string_view from, int days) {
  const std::string days_text = std::to_string(days);
  const std::string json =
      Said("cycles", {{Use(CyclesOption::kFrom, from), Use(CyclesOption::kDays, days_text),
                       Use(CyclesOption::kJson)},
                      {"Ann", birth},
                      {}});
  // Field order and spacing must match what cycles writes. Groups 1 to 6 are the date, the days
  // alive, the three values and the inside of the critical list, which may be empty.
  const std::regex line(
      "\\{\"date\":\"([0-9-]+)\",\"days_alive\":([0-9]+),\"physical\":(-?[0-9]+),"
      "\"emotional\":(-?[0-9]+),\"intellectual\":(-?[0-9]+),\"critical\":\\[([^\\]]*)\\]\\}\n");
  std::vector<CyclesLine> lines;
  // The iterator refers to both json and line, so both must outlive the loop.
  for (auto match = std::sregex_iterator(json.begin(), json.end(), line);
       match != std::sregex_iterator(); ++match) {
    CyclesLine parsed{(*match)[1], std::stoll((*match)[2]), {}, (*match)[6]};
    for (int k = 0; k < 3; ++k)
      parsed.values[k] = std::stoi((*match)[3 + k]);
    lines.push_back(parsed);
  }
  // The search skips text that doesn't fit the pattern without a word, so the count is what
  // reveals a line that was lost.
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(days));
  return lines;
}

// The test's own sine of a day's place in a cycle, in long double.
long double Sine(std::int64_t days_alive, int length) {
  // Long double keeps rounding small at ages of tens of thousands of days, where the whole angle
  // is passed without first being reduced to one period.
  return std::sin(2 * std::numbers::pi_v<long double> * static_cast<long double>(days_alive) /
                  length);
}

// Where in its period a cycle's sine is highest (or lowest).
int Place(int length, bool highest) {
  // Tries each whole day of one period. The peak lies at a quarter of the length, so for 23 days
  // it is at 5.75 and day 6 wins; the trough at 17.25 gives day 17. For 28 days the places are 7
  // and 21, for 33 days 8 and 25.
  int best = 0;
  for (int r = 1; r < length; ++r)
    if (highest ? Sine(r, length) > Sine(best, length) : Sine(r, length) < Sine(best, length))
      best = r;
  return best;
}

// The first line from `from` on that `holds`, by its date.
template <typename Holds>
std::string FirstDate(const std::vector<CyclesLine>& lines, std::size_t from, Holds holds) {
  // The search starts at `from` itself, so a day that already qualifies is its own answer.
  for (std::size_t k = from; k < lines.size(); ++k)
    if (holds(lines[k])) return lines[k].date;
  ADD_FAILURE() << "nothing after " << lines[from].date;
  return "";
}

TEST(DayAnswers, AgreeWithCyclesAndTheSineOnEveryDay) {
  struct Birth {
    std::string_view birth, from;  // the first of the days asked
  };
  // The dates mix the accepted forms. Some rows start on the birth date itself, so days alive
  // begin at 0, and the last has five-digit years; its 1100 lines from June 47683 end in 47686,
  // still inside the calendar.
  const Birth births[] = {
      {"1/1/1753", "1753-01-01"},    {"9/15/43", "2026-06-15"},    {"2000-02-29", "2000-02-29"},
      {"12/31/1999", "2026-01-01"},  {"7/4/1776", "1800-12-25"},   {"1/1/2000", "2001-03-01"},
      {"3/1/1900", "1900-03-01"},    {"11/11/1911", "1999-12-01"}, {"8/8/2088", "2100-02-20"},
      {"5/17/47600", "47683-06-01"},
  };
  constexpr int kDays = 400;
  // Two cycles meet within 644 days, so this many lines hold every answer.
  constexpr int kLinesAhead = 700;
  for (const Birth& birth : births) {
    SCOPED_TRACE(birth.birth);
    // The extra lines are there for the searches: the last day asked, index 399, still has 700
    // lines after it.
    const std::vector<CyclesLine> lines = CyclesFrom(birth.birth, birth.from, kDays + kLinesAhead);
    // Must stop the test here, because the loop below indexes lines without checking.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kDays + kLinesAhead));
    for (std::size_t day = 0; day < kDays; ++day) {
      const CyclesLine& line = lines[day];
      SCOPED_TRACE(line.date);
      const std::string json =
          Said("day",
               {{Use(DayOption::kOn, line.date), Use(DayOption::kJson)}, {"Ann", birth.birth}, {}});
      EXPECT_TRUE(json.starts_with("{\"name\":\"Ann\",\"date\":\"" + line.date +
                                   "\",\"days_alive\":" + std::to_string(line.days_alive) +
                                   ",\"cycles\":{"))
          << json;
      for (int k = 0; k < 3; ++k) {
        const int length = kLengths[k];
        const std::string name = kNames[k];
        // The direction is judged by the step to the next day, so a peak day already counts as
        // falling: in the physical cycle day 5 rises to day 6, and day 6 falls.
        const bool rising = Sine(line.days_alive + 1, length) > Sine(line.days_alive, length);
        // Critical days are taken from the list cycles wrote, whereas highs and lows come from the
        // test's own sine through Place.
        const std::string critical = FirstDate(lines, day, [&](const CyclesLine& later) {
          return later.critical.find("\"" + name + "\"") != std::string::npos;
        });
        // Days alive modulo the length is the place in the period, and it equals the peak's place
        // once in each period.
        const std::string high = FirstDate(lines, day, [&](const CyclesLine& later) {
          return later.days_alive % length == Place(length, true);
        });
        const std::string low = FirstDate(lines, day, [&](const CyclesLine& later) {
          return later.days_alive % length == Place(length, false);
        });
        // The cycle's whole object is built as one string, so a right date under the wrong key or
        // cycle can't match.
        const std::string expected =
            "\"" + name + "\":{\"value\":" + std::to_string(line.values[k]) + ",\"direction\":\"" +
            (rising ? "rising" : "falling") + "\",\"next_critical\":\"" + critical +
            "\",\"next_high\":\"" + high + "\",\"next_low\":\"" + low + "\"}";
        EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
      }
      // Critical in two or three cycles: a list of two or more names.
      std::string multiple_cycles;
      // The predicate also records the list it looks at. FirstDate stops at the first match, so
      // multiple_cycles is left holding that day's names, in the order cycles wrote them.
      const std::string multiple = FirstDate(lines, day, [&](const CyclesLine& later) {
        multiple_cycles = later.critical;
        // A comma stands between names, so a list of one has none.
        return later.critical.find(',') != std::string::npos;
      });
      EXPECT_TRUE(json.ends_with(",\"next_multiple_critical\":{\"date\":\"" + multiple +
                                 "\",\"cycles\":[" + multiple_cycles + "]}}\n"))
          << json;
    }
  }
}

// The day a person reads at a glance, and the same as JSON, for the
// README's example day; the second day alive is critical in all three.
TEST(DayAnswers, TextAndJsonOfADay) {
  // Worked for the physical cycle: 30224 leaves 2 after division by 23, and sin(2 pi 2 / 23) is
  // 0.52, hence 52%. The high at place 6 is 4 days on, 19 June, and the low at place 17 is 15 days
  // on, 30 June. On 29 July, 44 days on, the physical and emotional cycles both return to place 0.
  EXPECT_EQ(Said("day", {{Use(DayOption::kOn, "2026-06-15")}, {"Jos\xc3\xa9", "9/15/1943"}, {}}),
            "Jos\xc3\xa9, born 1943-09-15: 30224 days alive on 2026-06-15\n"
            "\n"
            "             value  direction  next critical  next high   next low\n"
            "physical       52%  rising     2026-06-24     2026-06-19  2026-06-30\n"
            "emotional      43%  falling    2026-06-17     2026-07-08  2026-06-24\n"
            "intellectual  -69%  rising     2026-06-19     2026-06-27  2026-07-14\n"
            "\n"
            "Next day critical in two cycles: 2026-07-29 (physical and emotional)\n");
  // Without --on the day is the port's today, here also the birth date. Every cycle stands at 0,
  // so the next critical day is that day itself, while the highs follow 6, 7 and 8 days later and
  // the lows 17, 21 and 25.
  EXPECT_EQ(Said("day", {{Use(DayOption::kJson)}, {"Cy", "2026-06-15"}, {}}),
            "{\"name\":\"Cy\",\"date\":\"2026-06-15\",\"days_alive\":0,\"cycles\":{"
            "\"physical\":{\"value\":0,\"direction\":\"rising\",\"next_critical\":\"2026-06-15\","
            "\"next_high\":\"2026-06-21\",\"next_low\":\"2026-07-02\"},"
            "\"emotional\":{\"value\":0,\"direction\":\"rising\",\"next_critical\":\"2026-06-15\","
            "\"next_high\":\"2026-06-22\",\"next_low\":\"2026-07-06\"},"
            "\"intellectual\":{\"value\":0,\"direction\":\"rising\",\"next_critical\":"
            "\"2026-06-15\",\"next_high\":\"2026-06-23\",\"next_low\":\"2026-07-10\"}},"
            "\"next_multiple_critical\":{\"date\":\"2026-06-15\",\"cycles\":[\"physical\","
            "\"emotional\",\"intellectual\"]}}\n");
  // The text form names all three cycles, joined by a comma and "and".
  EXPECT_TRUE(Said("day", {{}, {"Cy", "2026-06-15"}, {}})
                  .ends_with("Next day critical in three cycles: 2026-06-15 (physical, emotional "
                             "and intellectual)\n"));
}

// The day's refusals, its notes, and --on as --from reads it.
TEST(DayCommand, ReadsItsDayAsFromDoesAndRefusesADayBeforeBirth) {
  struct Case {
    std::vector<std::string_view> operands;
    std::optional<std::string_view> on;
    std::string starts;  // the output's start, when it runs
    std::string refused, noted;
  };
  // The birth date itself is taken, with 0 days alive, and the day before it is refused.
  // "tomorrow" doesn't begin with today, so it is read as a date and refused at its first letter.
  const Case cases[] = {
      {{"Ann", "9/15/43"},
       "today+7",
       "Ann, born 1943-09-15: 30231 days alive on 2026-06-22\n",
       "",
       "date of birth '9/15/43' is read as 1943-09-15; write the year in full (9/15/2043 or "
       "2043-09-15) to mean another century\n"},
      {{"Ann", "1943-09-15"},
       std::nullopt,
       "Ann, born 1943-09-15: 30224 days alive on 2026-06-15\n",
       "",
       ""},
      {{"Ann", "1943-09-15"},
       "Today - 30224",
       "Ann, born 1943-09-15: 0 days alive on 1943-09-15\n",
       "",
       ""},
      {{"Ann", "1943-09-15"},
       "2/30/1944",
       "Ann, born 1943-09-15: 168 days alive on 1944-03-01\n",
       "",
       "--on date '2/30/1944' is read as 1944-03-01: February 1944 has 29 days, and the days past "
       "its end count on into March\n"},
      {{"Ann", "1943-09-15"},
       "1943-09-14",
       "",
       "the first day, 1943-09-14, is before the date of birth, 1943-09-15: the cycles start on "
       "the day of birth",
       ""},
      {{"Ann", "2026-06-16"},
       std::nullopt,
       "",
       "the first day, 2026-06-15, is before the date of birth, 2026-06-16: the cycles start on "
       "the day of birth",
       ""},
      {{"Ann", "1943-09-15"},
       "today+",
       "",
       "--on date 'today+': write today, today+N or today-N, N a whole number of days",
       ""},
      {{"Ann", "1943-09-15"},
       "tomorrow",
       "",
       "--on date 'tomorrow': 't' is neither a digit nor a date separator (/ or -)",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.on.value_or("(today)")));
    std::vector<OptionUse> options;
    // A row without a day passes no option at all, which is what makes the command fall back to
    // today.
    if (c.on) options.push_back(Use(DayOption::kOn, *c.on));
    RecordedIo io;
    const Result<int> status = FindCommand("day")->run({options, c.operands, {}}, io);
    // A refused day still gives an ok Result: the command reports it through exit status 1 and the
    // port's refusal text.
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(*status, c.refused.empty() ? 0 : 1);
    EXPECT_TRUE(io.written.starts_with(c.starts)) << io.written;
    // The table leaves out the line feed that ends a refusal, but its notes include theirs.
    EXPECT_EQ(io.refused, c.refused.empty() ? "" : c.refused + "\n");
    EXPECT_EQ(io.noted, c.noted);
  }
}

}  // namespace
}  // namespace velquora
