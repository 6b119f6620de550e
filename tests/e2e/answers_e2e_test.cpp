// The scripting commands' answers a user can trust, through the real
// binary: dates read in a way that may not be what was meant are said, once
// a kind in a batch; today and the days from it; the chart's refusal before
// a birth; each refusal's hint and the command's own help; cycles' header;
// day against cycles; and, on a real terminal, the batch's word on how it
// ends and the chart's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/tmux_session.h"

namespace velquora::e2e {
namespace {

// The date `days` from today in UTC (the runs' time zone), as YYYY-MM-DD, by
// the C library's calendar.
std::string IsoDaysFromToday(long days) {
  const std::time_t when = std::time(nullptr) + days * 86400;
  std::tm day{};
  gmtime_r(&when, &day);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &day);
  return text;
}

const std::string kTwoDigits =
    "date of birth 1 '3/4/05' is read as 1905-03-04; write the year in full (3/4/2005 or "
    "2005-03-04) to mean another century";
const std::string kPastFebruary =
    "date of birth 2 '2/30/1943' is read as 1943-03-02: February 1943 has 28 days, and the days "
    "past its end count on into March";

// A two-digit year and a day its month lacks are taken as the dialog takes
// them, and said; the status stays what it would be.
TEST(DateNotesE2eTest, ADateReadAsWhatMayNotBeMeantIsSaid) {
  const CommandRun kid = RunVelquora({"compare", "Kid", "3/4/05", "Mum", "6/1/1975"});
  EXPECT_EQ(kid.status, 0);
  EXPECT_NE(kid.out.find("Dates of birth are 3/4/05 and 6/1/1975."), std::string::npos);
  EXPECT_NE(kid.out.find("Average:   18.33 %"), std::string::npos) << kid.out;
  EXPECT_EQ(kid.err, "velquora: " + kTwoDigits + "\n");

  const CommandRun both = RunVelquora({"compare", "--json", "Kid", "3/4/05", "Ann", "2/30/1943"});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.err, "velquora: " + kTwoDigits + "\nvelquora: " + kPastFebruary + "\n");
  // The ISO form says what it means or is refused.
  const CommandRun iso = RunVelquora({"compare", "Ann", "1943-02-30", "Bob", "1/1/1950"});
  EXPECT_EQ(iso.status, 1);
  EXPECT_EQ(iso.err, "velquora: date of birth 1 '1943-02-30': February 1943 has 28 days\n");
  const CommandRun from =
      RunVelquora({"cycles", "--from", "6/15/26", "--days", "1", "Ann", "1/1/1900"});
  EXPECT_EQ(from.status, 0);
  EXPECT_EQ(from.err,
            "velquora: --from date '6/15/26' is read as 1926-06-15; write the year in full "
            "(6/15/2026 or 2026-06-15) to mean another century\n");
}

// A batch says the first date of each kind, with its file and line, and at
// the end how many more; the lines of refused pairs count for nothing.
TEST(DateNotesE2eTest, ABatchSaysTheFirstOfEachKindAndCountsTheRest) {
  TempDir dir;
  std::string lines = "Ann\t9/15/1943\tBob\t12/31/1999\n";
  for (int k = 0; k < 20; ++k)
    lines += "Kid\t3/4/05\tAnn\t2/30/1943\nCy\t1/1/1950\tDi\t4/4/44\n";
  lines += "Ed\t2/29/1900\tFy\t1/1/50\n";
  const std::string good = Written(dir, "good.tsv", lines);
  const CommandRun run = RunVelquora({"compare", "--batch", good});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(std::ranges::count(run.out, '\n'), 42);
  EXPECT_EQ(run.err, "velquora: " + good + ":2: " + kTwoDigits + "\nvelquora: " + good +
                         ":2: " + kPastFebruary +
                         "\n"
                         "velquora: 40 more dates with a two-digit year were read in the 1900s\n"
                         "velquora: 20 more dates with a day past the end of their month were "
                         "counted on into the next month\n");
  const CommandRun bad = RunVelquora(
      {"compare", "--batch"},
      Written(dir, "bad.tsv", "Kid\t3/4/05\tBob\t1/1/1700\nKid\t3/4/05\tMum\t6/1/1975\n"));
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "velquora: line 1: date of birth 2 '1/1/1700': The year 1753 is the earliest this "
            "system works.\n"
            "velquora: line 2: " +
                kTwoDigits + "\n");
}

// --from and --on take today and the days after or before it.
TEST(TodayE2eTest, FromAndOnTakeTodayAndItsDays) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Read around the runs, so that a midnight between them is seen.
    const std::string before = IsoDaysFromToday(0);
    const CommandRun today =
        RunVelquora({"cycles", "--from", "today", "--days", "1", "A", "1/1/1950"});
    const CommandRun week =
        RunVelquora({"cycles", "--from", "today+7", "--days", "1", "A", "1/1/1950"});
    const CommandRun back =
        RunVelquora({"cycles", "--from=TODAY-3", "--days", "1", "A", "1/1/1950"});
    const CommandRun day = RunVelquora({"day", "--json", "--on", "today+7", "A", "1/1/1950"});
    const CommandRun chart =
        RunVelquora({"chart", "--from", "today+7", "--days", "1", "A", "1/1/1950"});
    if (IsoDaysFromToday(0) != before) continue;
    for (const CommandRun* run : {&today, &week, &back, &day, &chart}) {
      EXPECT_EQ(run->status, 0) << run->err;
      EXPECT_EQ(run->err, "");
    }
    EXPECT_TRUE(today.out.starts_with(before + "\t")) << today.out;
    EXPECT_TRUE(week.out.starts_with(IsoDaysFromToday(7) + "\t")) << week.out;
    EXPECT_TRUE(back.out.starts_with(IsoDaysFromToday(-3) + "\t")) << back.out;
    EXPECT_TRUE(day.out.starts_with("{\"name\":\"A\",\"date\":\"" + IsoDaysFromToday(7) + "\""))
        << day.out;
    const std::string iso = IsoDaysFromToday(7);
    const std::string month_first =
        iso.substr(5, 2) + "/" + iso.substr(8, 2) + "/" + iso.substr(0, 4);
    EXPECT_NE(chart.out.find("\n" + month_first + " "), std::string::npos) << chart.out;
    return;
  }
  FAIL() << "midnight twice";
}

// The chart draws no day before a birth, and says why as cycles does.
TEST(RefusalsE2eTest, ChartRefusesADayBeforeBirthAsCyclesDoes) {
  const std::string why =
      "velquora: the first day, 1926-06-15, is before the date of birth, 01/01/2000: the cycles "
      "start on the day of birth\n";
  for (const char* command : {"chart", "cycles"}) {
    SCOPED_TRACE(command);
    const CommandRun run =
        RunVelquora({command, "--from", "1926-06-15", "--days", "2", "Ann", "1/1/2000"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, why);
  }
  // A birth date still to come, from today.
  const CommandRun future = RunVelquora({"chart", "Ann", "1/1/2999"});
  EXPECT_EQ(future.status, 1);
  EXPECT_TRUE(std::regex_match(future.err,
                               std::regex("velquora: the first day, [0-9-]+, is before the date of "
                                          "birth, 01/01/2999: the cycles start on the day of "
                                          "birth\n")))
      << future.err;
}

// Each refusal says what to do: the nearest command, the command's own
// help, the date as it was meant to be written, the option that excludes
// another.
TEST(RefusalsE2eTest, EachRefusalSaysWhatToDo) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string commands = " (commands: chart, compare, cycles, day, group)";
  const Case cases[] = {
      {{"cycle", "Ann", "9/15/43"},
       2,
       "velquora: unknown command 'cycle'; did you mean 'cycles'?" + commands +
           "\nTry 'velquora --help' for more information.\n"},
      {{"Ann", "9/15/43"},
       2,
       "velquora: unknown command 'Ann'" + commands +
           "\nTry 'velquora --help' for more information.\n"},
      {{"cycles", "--days", "0", "Ann", "9/15/1943"},
       2,
       "velquora: cycles: option '--days' takes a whole number from 1 to 100000, not '0'\n"
       "Try 'velquora cycles --help' for more information.\n"},
      {{"day", "Ann"},
       2,
       "velquora: day: expected NAME DATE, got 1 argument(s)\n"
       "Try 'velquora day --help' for more information.\n"},
      {{"chart", "--svg", "--width", "100", "Ann", "9/15/1943"},
       2,
       "velquora: chart: options '--width' and '--svg' exclude each other: the width is the text "
       "chart's\nTry 'velquora chart --help' for more information.\n"},
      {{"compare", "Ann", "15/09/1943", "Bob", "1/1/1950"},
       1,
       "velquora: date of birth 1 '15/09/1943': there is no month 15; dates are month first: did "
       "you mean 9/15/1943?\n"},
      {{"cycles", "Ann", "19430915"},
       1,
       "velquora: date of birth '19430915': there is no month 19430915; write it as 9/15/1943 or "
       "1943-09-15\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const CommandRun run = RunVelquora(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

// A comma-separated batch read as tab-separated: the first such line says
// to use --csv, once a run, over files and standard input alike.
TEST(RefusalsE2eTest, CommaSeparatedBatchWithoutCsvIsHintedOnce) {
  TempDir dir;
  const std::string first = Written(dir, "a.csv", "Ann,9/15/1943,Bob,12/31/1999\n");
  const std::string second = Written(dir, "b.csv", "Cy,1/1/1950,Di,1/1/1950\n");
  const CommandRun run = RunVelquora({"compare", "--batch", first, "-", second},
                                     Written(dir, "c.csv", "Ed,1/1/1950,Fy,1/1/1950\n"));
  EXPECT_EQ(run.status, 1);
  const std::string fields = "1 field, expected 4 divided by tabs: NAME1, DATE1, NAME2, DATE2";
  EXPECT_EQ(run.err, "velquora: " + first + ":1: " + fields +
                         " (comma-separated? use --csv)\n"
                         "velquora: line 1: " +
                         fields + "\nvelquora: " + second + ":1: " + fields + "\n");
  const CommandRun csv = RunVelquora({"compare", "--batch", "--csv", first});
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.out, "Ann,Bob,91,35,87,71\n");
}

TEST(CyclesE2eTest, HeaderNamesTheFieldsInTabsAndCsv) {
  const CommandRun tsv = RunVelquora(
      {"cycles", "--header", "--from", "2026-06-15", "--days", "2", "Ann", "1943-09-15"});
  EXPECT_EQ(tsv.status, 0);
  EXPECT_EQ(tsv.out,
            "date\tdays_alive\tphysical\temotional\tintellectual\tcritical\n"
            "2026-06-15\t30224\t52\t43\t-69\t\n"
            "2026-06-16\t30225\t73\t22\t-54\t\n");
  const CommandRun csv = RunVelquora(
      {"cycles", "--csv", "--header", "--from", "2026-06-17", "--days", "1", "Ann", "1943-09-15"});
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.out,
            "date,days_alive,physical,emotional,intellectual,critical\n"
            "2026-06-17,30226,89,0,-37,emotional\n");
  const CommandRun json = RunVelquora({"cycles", "--json", "--header", "Ann", "1943-09-15"});
  EXPECT_EQ(json.status, 2);
  EXPECT_EQ(json.err,
            "velquora: cycles: option '--header' goes with tab-separated or CSV lines, not "
            "'--json'\nTry 'velquora cycles --help' for more information.\n");
}

// day's answers from the real binary agree with its cycles' lines.
TEST(DayE2eTest, AgreesWithCyclesDayByDay) {
  for (const char* birth : {"1943-09-15", "2000-02-29"}) {
    SCOPED_TRACE(birth);
    const CommandRun cycles =
        RunVelquora({"cycles", "--json", "--from", "2026-06-15", "--days", "700", "Ann", birth});
    ASSERT_EQ(cycles.status, 0);
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = cycles.out.find('\n', start)) != std::string::npos;
         start = end + 1)
      lines.push_back(cycles.out.substr(start, end - start));
    ASSERT_EQ(lines.size(), 700u);
    const std::regex fields(
        "\"date\":\"([0-9-]+)\",\"days_alive\":([0-9]+),\"physical\":(-?[0-9]+),"
        "\"emotional\":(-?[0-9]+),\"intellectual\":(-?[0-9]+),"
        "\"critical\":\\[([^\\]]*)\\]");
    std::vector<std::smatch> parsed(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k)
      ASSERT_TRUE(std::regex_search(lines[k], parsed[k], fields)) << lines[k];
    const char* names[] = {"physical", "emotional", "intellectual"};
    for (std::size_t k = 0; k < 30; ++k) {
      const std::string date = parsed[k][1];
      SCOPED_TRACE(date);
      const CommandRun day = RunVelquora({"day", "--json", "--on", date, "Ann", birth});
      ASSERT_EQ(day.status, 0);
      EXPECT_NE(day.out.find("\"days_alive\":" + parsed[k][2].str() + ","), std::string::npos);
      for (int c = 0; c < 3; ++c) {
        std::string critical;
        for (std::size_t later = k; later < lines.size() && critical.empty(); ++later)
          if (parsed[later][6].str().find(names[c]) != std::string::npos)
            critical = parsed[later][1];
        EXPECT_NE(day.out.find(std::string("\"") + names[c] +
                               "\":{\"value\":" + parsed[k][3 + c].str() + ",\"direction\":"),
                  std::string::npos)
            << day.out;
        EXPECT_NE(day.out.find("\"next_critical\":\"" + critical + "\""), std::string::npos)
            << names[c] << " " << day.out;
      }
    }
  }
}

// On a terminal, the batch says how it reads and ends, once; a pair typed
// gets its answer, and Ctrl+D ends it.
TEST(TerminalE2eTest, BatchOnATerminalSaysHowItEnds) {
  TmuxSession tty(ProgramUnderTest() + " compare --batch");
  ASSERT_TRUE(tty.WaitForRow(
      1, "velquora: pairs from the terminal, one a line, divided by tabs; Ctrl+D to end"));
  tty.Type("Ann");
  tty.Keys({"Tab"});
  tty.Type("9/15/1943");
  tty.Keys({"Tab"});
  tty.Type("Bob");
  tty.Keys({"Tab"});
  tty.TypeLine("12/31/1999");
  ASSERT_TRUE(tty.WaitForRow(3, "Ann     Bob     91      35      87      71"));
  tty.Keys({"C-d"});
  EXPECT_EQ(tty.WaitForExit(), 0);
  EXPECT_EQ(tty.Row(4), "");
}

// A group typed at a terminal says so too, and ranks the people once
// Ctrl+D has ended them.
TEST(TerminalE2eTest, GroupOnATerminalSaysHowItEnds) {
  TmuxSession tty(ProgramUnderTest() + " group");
  ASSERT_TRUE(tty.WaitForRow(
      1, "velquora: people from the terminal, one a line, divided by a tab; Ctrl+D to end"));
  tty.Type("Ann");
  tty.Keys({"Tab"});
  tty.TypeLine("9/15/1943");
  tty.Type("Bob");
  tty.Keys({"Tab"});
  tty.TypeLine("12/31/1999");
  ASSERT_TRUE(tty.WaitForRow(3, "Bob     12/31/1999"));
  tty.Keys({"C-d"});
  ASSERT_TRUE(tty.WaitForRow(4, "Ann     Bob     91      35      87      71"));
  EXPECT_EQ(tty.WaitForExit(), 0);
  EXPECT_EQ(tty.Row(5), "");
}

// Without --days a text chart on a terminal has as many days as fit below
// its heading with a row for the prompt, at least 7.
TEST(TerminalE2eTest, ChartFitsTheTerminalsRows) {
  {
    TmuxSession tty(ProgramUnderTest() + " chart --from 2026-06-15 Ann 1943-09-15", {}, 80, 25);
    EXPECT_EQ(tty.WaitForExit(), 0);
    const std::vector<std::string> rows = tty.Rows();
    EXPECT_TRUE(rows[0].starts_with("Ann (P E I): born 09/15/1943")) << rows[0];
    EXPECT_TRUE(rows[5].starts_with("06/15/2026 ")) << rows[5];
    EXPECT_TRUE(rows[23].starts_with("07/03/2026 ")) << rows[23];  // the 19th day
    EXPECT_EQ(rows[24], "");
  }
  {
    // 7 days and the heading fill 12 rows; the line end after them scrolls
    // the first away.
    TmuxSession tty(ProgramUnderTest() + " chart --from 2026-06-15 Ann 1943-09-15", {}, 80, 10);
    EXPECT_EQ(tty.WaitForExit(), 0);
    const std::vector<std::string> rows = tty.Rows();
    EXPECT_TRUE(rows[8].starts_with("06/21/2026 ")) << rows[8];
    EXPECT_TRUE(rows[2].starts_with("06/15/2026 ")) << rows[2];
  }
  {
    // A terminal tall enough for a footing keeps room for it: 50 rows less
    // the heading's 5, the footing's 4 and the prompt's.
    TmuxSession tty(ProgramUnderTest() + " chart --from 2026-06-15 Ann 1943-09-15", {}, 80, 50);
    EXPECT_EQ(tty.WaitForExit(), 0);
    const std::vector<std::string> rows = tty.Rows();
    EXPECT_TRUE(rows[0].starts_with("Ann (P E I): born 09/15/1943")) << rows[0];
    EXPECT_TRUE(rows[44].starts_with("07/24/2026 ")) << rows[44];  // the 40th day
    EXPECT_TRUE(rows[48].starts_with("P physical")) << rows[48];
    EXPECT_EQ(rows[49], "");
  }
  // To a pipe, 29 days as before, and the footing under them.
  TmuxSession piped(ProgramUnderTest() + " chart --from 2026-06-15 Ann 1943-09-15 | wc -l");
  EXPECT_EQ(piped.WaitForExit(), 0);
  EXPECT_EQ(piped.Row(1), "38");
}

}  // namespace
}  // namespace velquora::e2e
