// The scripting commands in the forms scripts use: ISO dates beside the
// dialog's, option abbreviations, and one person's cycles day by day held
// against the test's own calendar and sine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "e2e/command_run.h"
#include "support/csv_text.h"
#include "support/reference_calendar.h"

namespace velquora::e2e {
namespace {

// Drops each "typed" member together with the comma after it, so that two results can be compared
// although their dates were typed differently. The \\. branch steps over an escaped quote inside
// the string: the date typed with its own quotes, "7/4/1980", is then removed whole and not cut at
// its first inner quote.
std::string WithoutTypedDates(const std::string& json) {
  return std::regex_replace(json, std::regex(R"re("typed":"(\\.|[^"\\])*",)re"), "");
}

TEST(ScriptDatesE2eTest, IsoAndTheDialogsFormGiveTheSameFigures) {
  const struct {
    std::string iso, dialog;
  } dates[] = {
      {"1943-09-15", "9/15/43"},      {"1999-12-31", "12-31-1999"},
      {"1753-01-01", "1/1/1753"},     {"2000-02-29", " 2 / 29 / 2000"},
      {"47686-12-31", "12/31/47686"}, {"1980-07-04", "\"7/4/1980\""},
  };
  for (const auto& [iso, dialog] : dates) {
    SCOPED_TRACE(iso);
    // B's date changes form along with A's, so the two-digit 60 has to be read as 1960 for the
    // outputs to agree.
    const CommandRun by_iso = RunVelquora({"compare", "--json", "A", iso, "B", "1960-06-30"});
    const CommandRun by_dialog = RunVelquora({"compare", "--json", "A", dialog, "B", "6/30/60"});
    ASSERT_EQ(by_iso.status, 0) << by_iso.err;
    ASSERT_EQ(by_dialog.status, 0) << by_dialog.err;
    EXPECT_EQ(WithoutTypedDates(by_iso.out), WithoutTypedDates(by_dialog.out));
    // As a birth date and as the first day of the chart and the cycles.
    const CommandRun chart = RunVelquora({"chart", "--from", iso, "--days", "1", "A", iso});
    EXPECT_EQ(chart.status, 0) << chart.err;
    EXPECT_EQ(chart.out, RunVelquora({"chart", "--from", dialog, "--days", "1", "A", dialog}).out);
    // The forms are crossed: an ISO first day with a dialog birth date here, the reverse in the
    // run it is compared with. One command must therefore take both forms at once. First day and
    // birth date are the same day, so the one line covers day 0 of the life.
    const CommandRun cycles = RunVelquora({"cycles", "--from", iso, "--days", "1", "A", dialog});
    EXPECT_EQ(cycles.status, 0) << cycles.err;
    EXPECT_EQ(cycles.out, RunVelquora({"cycles", "--from", dialog, "--days", "1", "A", iso}).out);
  }
}

TEST(ScriptDatesE2eTest, RefusalsSayWhatIsWrong) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"compare", "Ann", "9/15/43", "Bob", "1950-13-01"},
       "velquora: date of birth 2 '1950-13-01': there is no month 13\n"},
      {{"compare", "Ann", "9/15,43", "Bob", "1/1/50"},
       "velquora: date of birth 1 '9/15,43': a comma divides it into two answers, where one is "
       "asked for\n"},
      {{"chart", "--from", "2023-02-29", "Ann", "9/15/43"},
       "velquora: --from date '2023-02-29': February 2023 has 28 days\n"},
      // Each day named in the form its date was typed in.
      {{"cycles", "--from", "1943-09-14", "Ann", "9/15/1943"},
       "velquora: the first day, 1943-09-14, is before the date of birth, 09/15/1943: the cycles "
       "start on the day of birth\n"},
      {{"cycles", "--from", "47686-12-30", "--days", "5", "Ann", "9/15/1943"},
       "velquora: 5 days from 47686-12-30 run past 47686-12-31, the latest day this system "
       "counts\n"},
      {{"chart", "--from", "12/30/47686", "--days", "5", "Ann", "1943-09-15"},
       "velquora: 5 days from 12/30/47686 run past 12/31/47686, the latest day this system "
       "counts\n"},
  };
  for (const auto& [args, err] : cases) {
    SCOPED_TRACE(args[0] + " " + args.back());
    const CommandRun run = RunVelquora(args);
    EXPECT_EQ(run.status, 1);
    // A refusal leaves no partial result. Five days from 47686-12-30 would have two countable
    // days, the 30th and 31st, yet not even those are printed.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, err);
  }
}

TEST(ScriptOptionsE2eTest, LongOptionsAbbreviateAsInGnuPrograms) {
  const CommandRun json = RunVelquora({"compare", "--json", "Ann", "9/15/43", "Bob", "12/31/1999"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(RunVelquora({"compare", "--js", "Ann", "9/15/43", "Bob", "12/31/1999"}).out, json.out);
  // The full spelling joins --from to its value with = and gives --days its value as a separate
  // word. The abbreviated run does the opposite, so both ways of passing a value are held to the
  // same output.
  const CommandRun cycles =
      RunVelquora({"cycles", "--from=1/1/2000", "--days", "3", "--json", "A", "1/1/1990"});
  ASSERT_EQ(cycles.status, 0) << cycles.err;
  EXPECT_EQ(RunVelquora({"cycles", "--fr", "1/1/2000", "--d=3", "--j", "A", "1/1/1990"}).out,
            cycles.out);
}

// The tests' own calendar, a day at a time.
using Date = support::CivilDate;
using support::NextDay;
// %04d is a minimum width: a five-digit year simply makes the text longer, and 47686-12-31 with
// its terminator takes 12 of the 16 bytes. The form is fixed, so equal texts mean equal dates,
// which the day-counting loop below relies on.
std::string Iso(const Date& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(date.year),
                static_cast<int>(date.month), static_cast<int>(date.day));
  return text;
}

// One day's line in each output format, without a line end, as it is compared with an element of
// Lines().
struct ExpectedDay {
  std::string tsv, csv, json;
};

// 100 sin(2 pi days / length), rounded half away from zero, and the
// cycles whose curve crosses zero that day, by the test's own reckoning.
ExpectedDay Expect(const Date& date, long days) {
  const char* names[] = {"physical", "emotional", "intellectual"};
  // Goes by index with the names above: the two arrays must keep the same order, which is also the
  // column order of the output.
  const long lengths[] = {23, 28, 33};
  std::string values, critical, critical_json;
  std::string json = "{\"date\":\"" + Iso(date) + "\",\"days_alive\":" + std::to_string(days);
  for (int k = 0; k < 3; ++k) {
    // Whole periods are taken off before the sine, so the argument stays within one turn and
    // precision does not fall as the days mount up. Day 1 gives 27, 22 and 19 for the three
    // lengths.
    const double value =
        100 * std::sin(2 * std::numbers::pi * static_cast<double>(days % lengths[k]) /
                       static_cast<double>(lengths[k]));
    // Rounding to an integer also means a tiny negative sine is written as 0, not as -0.
    const long percent = std::lround(value);
    values += "\t" + std::to_string(percent);
    json += ",\"" + std::string(names[k]) + "\":" + std::to_string(percent);
    // The curve crosses zero at the start and the middle of a period. Integer division puts the
    // middle at day 11 of 23, 14 of 28 and 16 of 33. For the odd lengths the true crossing falls
    // half a day later, so a critical day need not show 0: day 11 of 23 shows 14.
    if (days % lengths[k] == 0 || days % lengths[k] == lengths[k] / 2) {
      critical += (critical.empty() ? "" : ",") + std::string(names[k]);
      critical_json += (critical_json.empty() ? "\"" : ",\"") + std::string(names[k]) + "\"";
    }
  }
  ExpectedDay expected;
  // Each value brings its own leading tab, so none is added before them. The tab before the
  // critical names stays on a day without any, which leaves an empty last field.
  expected.tsv = Iso(date) + "\t" + std::to_string(days) + values + "\t" + critical;
  std::string csv_values = values;
  std::replace(csv_values.begin(), csv_values.end(), '\t', ',');
  // Two or more names hold a comma and need quotes to remain one CSV field; a single name or none
  // goes bare. Day 0 gives "physical,emotional,intellectual" in quotes.
  const bool quoted = critical.find(',') != std::string::npos;
  expected.csv = Iso(date) + "," + std::to_string(days) + csv_values + "," +
                 (quoted ? "\"" + critical + "\"" : critical);
  expected.json = json + ",\"critical\":[" + critical_json + "]}";
  return expected;
}

TEST(CyclesE2eTest, ValuesAndCriticalDaysFollowTheSineDayByDay) {
  const struct {
    std::string birth;
    Date born;
    Date first;  // the first day asked for
  } people[] = {
      {"9/15/43", {1943, 9, 15}, {1943, 9, 15}},
      {"1899-01-01", {1899, 1, 1}, {1899, 12, 1}},  // 1900 has no 29 February
      {"2/29/2000", {2000, 2, 29}, {2003, 11, 20}},
      {"1753-01-01", {1753, 1, 1}, {2026, 6, 15}},
  };
  // The command line below spells this number out as "400"; the two must change together.
  constexpr int kDays = 400;
  for (const auto& person : people) {
    SCOPED_TRACE(person.birth);
    long alive = 0;
    Date date = person.born;
    // Counts the days lived by stepping from birth to the first day asked for, so that day must
    // not come before the birth, or the loop would not end. When both are the same day the count
    // stays 0; from 1899-01-01 to 1899-12-01 it is 334.
    for (; Iso(date) != Iso(person.first); date = NextDay(date))
      ++alive;
    std::vector<std::vector<std::string>> outputs;
    // The order fixes the indexes used below: 0 is tab-separated, 1 is CSV, 2 is JSON. The empty
    // string stands for the default format and is not passed on as an argument.
    for (const char* format : {"", "--csv", "--json"}) {
      std::vector<std::string> args = {"cycles", "--from", Iso(person.first), "--days", "400"};
      if (*format != 0) args.emplace_back(format);
      args.insert(args.end(), {"Ann", person.birth});
      const CommandRun run = RunVelquora(args);
      ASSERT_EQ(run.status, 0) << run.err;
      // A two-digit year is said, and the day it was read as.
      EXPECT_EQ(run.err, person.birth != "9/15/43"
                             ? ""
                             : "velquora: date of birth '9/15/43' is read as 1943-09-15; write the "
                               "year in full (9/15/2043 or 2043-09-15) to mean another century\n");
      outputs.push_back(Lines(run.out));
      // Has to stop the test on a wrong count: the loop below indexes kDays lines of each output.
      ASSERT_EQ(outputs.back().size(), static_cast<std::size_t>(kDays));
    }
    // Carries on with the date and day count where the stepping loop left them, at the first day
    // asked for.
    for (int k = 0; k < kDays; ++k, ++alive, date = NextDay(date)) {
      const ExpectedDay expected = Expect(date, alive);
      ASSERT_EQ(outputs[0][k], expected.tsv);
      ASSERT_EQ(outputs[1][k], expected.csv);
      ASSERT_EQ(outputs[2][k], expected.json);
    }
  }
}

struct Pair {
  std::string name1, date1, name2, date2;
};

// Names with commas, quotes, blanks and letters beyond ASCII; dates in both
// forms, one quoted as the prompt takes it.
std::vector<Pair> SomePairs(int count) {
  const std::string names[] = {"Ann",          "Doe, Jo", "Say \"hi\"",  "Zo\xc3\xab",
                               "\"Q\" and, R", " Blank ", "Jos\xc3\xa9", "X"};
  std::vector<Pair> pairs;
  for (int k = 0; k < count; ++k) {
    // Days stop at 28, so each combination is a real date whatever the month. Years run from 1900
    // to 2019.
    const int year = 1900 + (k * 7) % 120, month = 1 + k % 12, day = 1 + (k * 5) % 28;
    char iso[16], dialog[16];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", year, month, day);
    // The second date is made to differ from the first by mirroring the month and adding three
    // years: k = 0 gives 1900-01-01 and 12/1/1903.
    std::snprintf(dialog, sizeof dialog, "%d/%d/%d", 13 - month, day, year + 3);
    // The second index differs from the first for every k, since 2k + 1 is odd and so no multiple
    // of 8: a pair never has the same name twice. Every fifth dialog date is wrapped in quotes.
    pairs.push_back({names[k % 8], iso, names[(k * 3 + 1) % 8],
                     k % 5 == 0 ? "\"" + std::string(dialog) + "\"" : dialog});
  }
  return pairs;
}

using support::CsvField;

// Writes pairs from up to but not including to. Fields go out as they are, quotes included, so no
// name may contain a tab or a line end.
std::string Tsv(const std::vector<Pair>& pairs, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t k = from; k < to; ++k)
    text += pairs[k].name1 + "\t" + pairs[k].date1 + "\t" + pairs[k].name2 + "\t" + pairs[k].date2 +
            "\n";
  return text;
}

std::string Csv(const std::vector<Pair>& pairs, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t k = from; k < to; ++k) {
    text += CsvField(pairs[k].name1) + "," + CsvField(pairs[k].date1) + "," +
            CsvField(pairs[k].name2) + "," + CsvField(pairs[k].date2) + "\r\n";
  }
  return text;
}

// A CSV result line back as the tab-separated one.
std::string CsvToTsv(const std::string& line) {
  std::string fields;
  bool quoted = false;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (c == '"') {
      // Inside quotes a doubled quote stands for one, and the second is skipped so that it does
      // not close the field. "Say ""hi""",X becomes Say "hi", a tab and X.
      if (quoted && k + 1 < line.size() && line[k + 1] == '"') {
        fields += '"';
        ++k;
      } else {
        quoted = !quoted;
      }
    } else {
      fields += c == ',' && !quoted ? '\t' : c;
    }
  }
  return fields;
}

// Files and standard input read in order as one stream, comments passed
// over, each input's header skipped (its first line neither blank nor a
// comment) and the output's given once, and the same pairs in CSV, two files
// each with a header, one after a comment and a byte-order mark.
TEST(BatchFilesE2eTest, FilesStandardInputCommentsHeaderAndCsv) {
  const std::vector<Pair> pairs = SomePairs(300);
  TempDir dir;
  const std::string all = Written(dir, "all.tsv", Tsv(pairs, 0, 300));
  const CommandRun expected = RunVelquora({"compare", "--batch", all});
  ASSERT_EQ(expected.status, 0) << expected.err;
  // One result per pair; the error check at the end also takes the first of these lines as its
  // expected output.
  ASSERT_EQ(Lines(expected.out).size(), 300u);

  const std::string first = Written(
      dir, "first.tsv", "NAME1\tDATE1\tNAME2\tDATE2\n# the first hundred\n" + Tsv(pairs, 0, 100));
  const std::string middle =
      Written(dir, "middle.tsv",
              "# from standard input\n\nname1\tdate1\tname2\tdate2\n" + Tsv(pairs, 100, 200));
  const std::string last =
      Written(dir, "last.tsv", "n1\td1\tn2\td2\n" + Tsv(pairs, 200, 300) + "# the end\n");
  const CommandRun split =
      RunVelquora({"compare", "--batch", "--header", first, "-", last}, middle);
  EXPECT_EQ(split.status, 0) << split.err;
  // The three inputs spell their headers differently, yet the output has its own fixed one, once.
  EXPECT_EQ(split.out, "name1\tname2\tphysical\temotional\tintellectual\taverage\n" + expected.out);

  const std::string first_csv =
      Written(dir, "first.csv", "name1,date1,name2,date2\r\n" + Csv(pairs, 0, 150));
  // The mark stands directly before the comment sign. Were it kept as text, this line would not
  // count as a comment and would be skipped as the header, leaving the real header to be read as a
  // pair.
  const std::string last_csv = Written(
      dir, "last.csv", "\xEF\xBB\xBF# more\r\nname1,date1,name2,date2\r\n" + Csv(pairs, 150, 300));
  const CommandRun csv =
      RunVelquora({"compare", "--batch", "--csv", "--header", first_csv, last_csv});
  EXPECT_EQ(csv.status, 0) << csv.err;
  std::string as_tsv;
  for (const std::string& line : Lines(csv.out))
    as_tsv += CsvToTsv(line) + "\n";
  EXPECT_EQ(as_tsv, "name1\tname2\tphysical\temotional\tintellectual\taverage\n" + expected.out);

  // A bad line is named by its file and line, standard input by its line.
  const std::string bad =
      Written(dir, "bad.tsv", "# one comment\n" + Tsv(pairs, 0, 1) + "A\t13/1/50\tB\t1/1/50\n");
  const std::string bad_input = Written(dir, "bad_input", "A\t1/1/50\tB\n");
  const CommandRun errors =
      RunVelquora({"compare", "--batch", bad, "-", dir.File("missing.tsv")}, bad_input);
  EXPECT_EQ(errors.status, 1);
  EXPECT_EQ(errors.out, Lines(expected.out)[0] + "\n");
  EXPECT_EQ(
      errors.err,
      "velquora: " + bad +
          ":3: date of birth 1 '13/1/50': there is no month 13; dates are month first: did you "
          "mean 1/13/50?\n"
          "velquora: line 1: 3 fields, expected 4 divided by tabs: NAME1, DATE1, NAME2, DATE2\n"
          "velquora: " +
          dir.File("missing.tsv") + ": No such file or directory\n");
}

}  // namespace
}  // namespace velquora::e2e
