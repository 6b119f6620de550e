// The commands' table is the one place a command and its options are
// named; the help is made from it, and every other place that must spell
// them again (the shell completions, the manual, the README, the package's
// description, the fuzz dictionary) is held to it here.
#include "frontend/scripting/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/scripting/chart_command.h"
#include "frontend/scripting/command_words.h"
#include "frontend/scripting/compare_command.h"
#include "frontend/scripting/cycle_days.h"
#include "frontend/scripting/cycles_command.h"
#include "frontend/scripting/day_command.h"
#include "frontend/scripting/recorded_io.h"

#ifndef VELQUORA_SOURCE_DIR
#error "VELQUORA_SOURCE_DIR must name the source tree"
#endif

namespace velquora {
namespace {

std::string ReadSource(std::string_view path) {
  std::ifstream file(std::string(VELQUORA_SOURCE_DIR) + "/" + std::string(path));
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    lines.push_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

bool IsWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Whether `word` stands in `text` as a whole word: no letter, digit or
// dash joined to it on either side.
bool HoldsWord(std::string_view text, std::string_view word) {
  for (std::size_t at = text.find(word); at != std::string_view::npos;
       at = text.find(word, at + 1)) {
    const bool starts = at == 0 || !IsWordCharacter(text[at - 1]) || word.front() == '-';
    const std::size_t end = at + word.size();
    if (starts && (end == text.size() || !IsWordCharacter(text[end]))) return true;
  }
  return false;
}

// The lines from the one that `starts` begins (after blanks) to the one
// that holds `ends`, both included; every such run, joined.
std::string Runs(std::string_view text, std::string_view starts, std::string_view ends) {
  std::string runs;
  bool in = false;
  for (const std::string_view line : LinesOf(text)) {
    const std::string_view trimmed =
        line.substr(std::min(line.find_first_not_of(' '), line.size()));
    in = in || trimmed.starts_with(starts);
    if (!in) continue;
    runs.append(line).append("\n");
    in = line.find(ends) == std::string_view::npos;
  }
  return runs;
}

// Every line that holds all of `words` as whole words.
std::string LinesWith(std::string_view text, std::initializer_list<std::string_view> words) {
  std::string found;
  for (const std::string_view line : LinesOf(text)) {
    if (std::ranges::all_of(words, [line](std::string_view word) { return HoldsWord(line, word); }))
      found.append(line).append("\n");
  }
  return found;
}

std::string Section(std::string_view text, std::string_view heading, std::string_view next) {
  const std::size_t start = text.find(heading);
  if (start == std::string_view::npos) return {};
  return std::string(text.substr(start, text.find(next, start + heading.size()) - start));
}

// The manual's words with its escaped dashes as plain ones.
std::string Unescaped(std::string_view roff) {
  std::string text;
  for (std::size_t k = 0; k < roff.size(); ++k) {
    if (roff[k] == '\\' && k + 1 < roff.size() && roff[k + 1] == '-') continue;
    text += roff[k];
  }
  return text;
}

// A place that names the commands or spells their options again.
struct Place {
  std::string_view file;
  // Where the place names every command, and how it names one; null for a
  // place that names none.
  std::string (*commands)(const std::string& text);
  std::string (*naming)(std::string_view command);
  // Where it spells a command's own options, and how it spells one; null
  // for a place that spells none. The help option, which every command
  // has, a place may spell once for all: it is looked for in the whole file.
  std::string (*options_of)(const std::string& text, std::string_view command);
  std::string (*spelling)(std::string_view option);
  // A manual page, whose dashes are escaped ("\\-\\-json").
  bool roff = false;
};

std::string Dashed(std::string_view option) {
  return "--" + std::string(option);
}
// Prose names a command with the program's name, as a shell line does: a
// command's name alone ("cycles") is an ordinary word too.
std::string Called(std::string_view command) {
  return "velquora " + std::string(command);
}
std::string Bare(std::string_view command) {
  return std::string(command);
}

std::string ScriptingSection(const std::string& text) {
  return Section(text, "## Scripting", "\n## ");
}
std::string Synopsis(const std::string& text) {
  return Section(text, ".SH SYNOPSIS", ".SH DESCRIPTION");
}

const Place kPlaces[] = {
    {"completions/velquora.bash",
     [](const std::string& text) { return LinesWith(text, {"compgen"}); }, Bare,
     [](const std::string& text, std::string_view command) {
       return LinesWith(text, {std::string(command) + ")", "options"});
     },
     Dashed},
    {"completions/_velquora", [](const std::string& text) { return Runs(text, "commands=(", ")"); },
     [](std::string_view command) { return "'" + std::string(command); },
     [](const std::string& text, std::string_view command) {
       return Runs(text, std::string(command) + ")", ";;");
     },
     Dashed},
    {"completions/velquora.fish",
     [](const std::string& text) { return LinesWith(text, {"__fish_use_subcommand"}); },
     [](std::string_view command) { return "-a " + std::string(command); },
     [](const std::string& text, std::string_view command) {
       return LinesWith(text, {"__fish_seen_subcommand_from", command});
     },
     [](std::string_view option) { return "-l " + std::string(option); }},
    // Each command's forms in the synopsis, from ".B velquora NAME" to ".br".
    {"doc/velquora.6", Synopsis, Called,
     [](const std::string& text, std::string_view command) {
       return Runs(Synopsis(text), ".B " + Called(command), ".br");
     },
     Dashed, true},
    {"README.md", ScriptingSection, Called,
     [](const std::string& text, std::string_view) { return ScriptingSection(text); }, Dashed},
    {"debian/control",
     [](const std::string& text) { return Section(text, "Description:", "\n\n"); }, Called, nullptr,
     nullptr},
    {"fuzz/command_line_fuzz.dict", nullptr, nullptr,
     [](const std::string& text, std::string_view) { return text; },
     [](std::string_view option) { return "\"--" + std::string(option) + "\""; }},
};

TEST(CommandEntry, EveryPlaceNamesEveryCommandAndSpellsEveryOption) {
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.file);
    const std::string source = ReadSource(place.file);
    ASSERT_FALSE(source.empty()) << "cannot read " << place.file;
    const std::string text = place.roff ? Unescaped(source) : source;
    for (const CommandEntry& command : ScriptingCommands()) {
      if (place.commands) {
        EXPECT_TRUE(HoldsWord(place.commands(text), place.naming(command.name)))
            << place.file << " does not name the command: " << place.naming(command.name);
      }
      if (!place.options_of) continue;
      const std::string options = place.options_of(text, command.name);
      for (const OptionEntry& option : command.options) {
        const std::string& where = option.id == kHelpOptionId ? text : options;
        EXPECT_TRUE(HoldsWord(where, place.spelling(option.name)))
            << place.file << " does not spell " << command.name << "'s option "
            << place.spelling(option.name);
      }
    }
  }
}

// The help of each command, and the program's own, are made from the
// table: every form and option the table holds is in them.
TEST(CommandEntry, HelpShowsEveryFormAndOption) {
  const std::string forms = UsageFormsOfCommands();
  const std::string summaries = SummariesOfCommands();
  for (const CommandEntry& command : ScriptingCommands()) {
    SCOPED_TRACE(command.name);
    EXPECT_EQ(FindCommand(command.name), &command);
    const std::string help = CommandHelp(command);
    EXPECT_TRUE(help.starts_with("Usage: velquora " + std::string(command.name) + " ")) << help;
    for (const OptionEntry& option : command.options) {
      if (option.id == kHelpOptionId) continue;
      EXPECT_TRUE(HoldsWord(help, Dashed(option.name))) << help;
    }
    EXPECT_TRUE(HoldsWord(forms, "velquora " + std::string(command.name))) << forms;
    EXPECT_TRUE(summaries.find("\n  " + std::string(command.name) + " ") != std::string::npos ||
                summaries.starts_with("  " + std::string(command.name) + " "))
        << summaries;
  }
  EXPECT_EQ(FindCommand("cycle"), nullptr);
  EXPECT_EQ(FindCommand(""), nullptr);
}

// A word that is no command: every command named, and those one slip away
// (a letter added, dropped or changed, two neighbours swapped) suggested.
TEST(CommandEntry, UnknownCommandNamesTheNearestAndEveryCommand) {
  const std::string all = " (commands: chart, compare, cycles, day, group)";
  struct Case {
    std::string word, meant;
  };
  const Case cases[] = {
      {"cycle", "; did you mean 'cycles'?"},
      {"cycless", "; did you mean 'cycles'?"},
      {"cylces", "; did you mean 'cycles'?"},
      {"chrat", "; did you mean 'chart'?"},
      {"compar", "; did you mean 'compare'?"},
      {"dya", "; did you mean 'day'?"},
      {"days", "; did you mean 'day'?"},
      {"Day", "; did you mean 'day'?"},
      {"dat", "; did you mean 'day'?"},
      {"chart2", "; did you mean 'chart'?"},
      {"cyc", ""},
      {"Ann", ""},
      {"", ""},
      {"ycclse", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(UnknownCommand(c.word), "unknown command '" + c.word + "'" + c.meant + all);
  }
}

// The forms and summaries as the program's help lays them out: a form too
// long for a line goes on under its first word, a summary's lines under
// its first.
TEST(CommandEntry, LaysOutFormsAndSummaries) {
  const CommandEntry& chart = *FindCommand("chart");
  EXPECT_TRUE(CommandHelp(chart).starts_with(
      "Usage: velquora chart [--from DATE] [--days N] [--width W | --svg | --html]\n"
      "                      NAME DATE [NAME DATE]\n"
      "\n"
      "Draws the cycles"));
  EXPECT_TRUE(CommandHelp(*FindCommand("compare"))
                  .starts_with("Usage: velquora compare [--json] NAME1 DATE1 NAME2 DATE2\n"
                               "       velquora compare --batch [--json] [--csv] [--header] "
                               "[FILE]...\n\n"));
  EXPECT_NE(UsageFormsOfCommands().find("  or:  velquora chart [--from DATE] [--days N] "
                                        "[--width W | --svg | --html]\n"
                                        "                      NAME DATE [NAME DATE]\n"),
            std::string::npos);
  EXPECT_TRUE(SummariesOfCommands().starts_with(
      "  compare    print the printer's report of one pair (--json: as JSON);\n"
      "             --batch: a pair a line from files or standard input,\n"
      "             tab-separated or CSV\n"
      "  chart      "));
}

template <typename Option>
OptionUse Use(Option option, std::string_view value = {}, std::string_view second = {}) {
  return {OptionId(option), value, second};
}

// Each command as the table runs it: the words it was given (already read
// against its options), its exit status, the lines it wrote (their start)
// or what it refused, and the usage error of words it cannot take. Today
// is 2026-06-15, the README's example day.
TEST(CommandEntry, RunsEachCommandOnItsPort) {
  struct Case {
    std::string_view command;
    OptionWords words;
    int status;  // -1: a usage error
    std::string written;
    std::size_t lines;
    std::string refused;
    std::optional<int> rows = {};  // standard output a terminal of so many rows
    std::string noted = {};
  };
  const std::string two_digits =
      "date of birth 1 '3/4/05' is read as 1905-03-04; write the year in full (3/4/2005 or "
      "2005-03-04) to mean another century\n";
  const std::string forties =
      "'9/15/43' is read as 1943-09-15; write the year in full (9/15/2043 or 2043-09-15) to mean "
      "another century\n";
  const Case cases[] = {
      {"cycles",
       {{Use(CyclesOption::kDays, "2")}, {"Ann", "9/15/43"}, {}},
       0,
       "2026-06-15\t30224\t52\t43\t-69\t\n2026-06-16\t30225\t73\t22\t-54\t\n",
       2,
       "",
       {},
       "date of birth " + forties},
      {"cycles", {{}, {"Ann", "1943-09-15"}, {}}, 0, "2026-06-15\t30224\t", 29, ""},
      {"cycles",
       {{Use(CyclesOption::kJson), Use(CyclesOption::kCsv)}, {"Ann", "9/15/43"}, {}},
       -1,
       "",
       0,
       "options '--json' and '--csv' exclude each other"},
      {"chart",
       {{}, {"Ann", "9/15/43"}, {}},
       0,
       "Ann (P E I): born 09/15/1943, 30224 days",
       38,  // the person, the key, a blank, the axis, its marks, 29 days, the marks,
            // the axis, a blank and the key again
       "",
       {},
       "date of birth 1 " + forties},
      {"chart",
       {{Use(ChartOption::kSvg), Use(ChartOption::kHtml)}, {"Ann", "9/15/43"}, {}},
       -1,
       "",
       0,
       "options '--svg' and '--html' exclude each other"},
      {"compare",
       {{}, {"Ann", "9/15/43", "Bob", "1/1/1700"}, {}},
       1,
       "",
       0,
       "date of birth 2 '1/1/1700': The year 1753 is the earliest this system works."},
      {"compare", {{Use(CompareOption::kBatch)}, {"a.tsv", "-"}, {}}, 7, "", 0, ""},
      {"compare",
       {{}, {"Kid", "3/4/05", "Mum", "6/1/1975"}, {}},
       0,
       "Velquora of Kid and Mum:\nDates of birth are 3/4/05 and 6/1/1975.\n",
       12,
       "",
       {},
       two_digits},
      {"cycles",
       {{Use(CyclesOption::kDays, "1"), Use(CyclesOption::kHeader)}, {"Ann", "1943-09-15"}, {}},
       0,
       "date\tdays_alive\tphysical\temotional\tintellectual\tcritical\n"
       "2026-06-15\t30224\t52\t43\t-69\t\n",
       2,
       ""},
      {"cycles",
       {{Use(CyclesOption::kHeader), Use(CyclesOption::kDays, "1"), Use(CyclesOption::kCsv)},
        {"Ann", "1943-09-15"},
        {}},
       0,
       "date,days_alive,physical,emotional,intellectual,critical\n2026-06-15,30224,52,43,-69,\n",
       2,
       ""},
      {"cycles",
       {{Use(CyclesOption::kJson), Use(CyclesOption::kHeader)}, {"Ann", "9/15/43"}, {}},
       -1,
       "",
       0,
       "option '--header' goes with tab-separated or CSV lines, not '--json'"},
      // On a terminal, as many days as fit below the heading with a row
      // for the prompt, at least 7; --days, or a picture, as asked.
      {"chart", {{}, {"Ann", "1943-09-15"}, {}}, 0, "Ann (P E I)", 24, "", 25},
      {"chart", {{}, {"Ann", "1943-09-15", "Bob", "1999-12-31"}, {}}, 0, "Ann (P E I)", 24, "", 25},
      {"chart", {{}, {"Ann", "1943-09-15"}, {}}, 0, "Ann (P E I)", 12, "", 10},
      {"chart", {{Use(ChartOption::kDays, "3")}, {"Ann", "1943-09-15"}, {}}, 0, "Ann", 8, "", 25},
      {"chart",
       {{Use(ChartOption::kWidth, "100"), Use(ChartOption::kSvg)}, {"Ann", "9/15/43"}, {}},
       -1,
       "",
       0,
       "options '--width' and '--svg' exclude each other: the width is the text chart's"},
      {"day",
       {{Use(DayOption::kOn, "today-1")}, {"Ann", "1943-09-15"}, {}},
       0,
       "Ann, born 1943-09-15: 30223 days alive on 2026-06-14\n\n",
       8,
       ""},
      {"compare",
       {{Use(CompareOption::kCsv)}, {"A", "1/1/50", "B", "1/1/50"}, {}},
       -1,
       "",
       0,
       "option '--csv' goes with '--batch'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.written + c.refused);
    RecordedIo io;
    io.rows = c.rows;
    const Result<int> status = FindCommand(c.command)->run(c.words, io);
    if (c.status < 0) {
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(status.refusal().text, c.refused);
      continue;
    }
    ASSERT_TRUE(status.ok()) << status.refusal().text;
    EXPECT_EQ(*status, c.status);
    EXPECT_EQ(io.refused, c.refused.empty() ? "" : c.refused + "\n");
    EXPECT_TRUE(io.written.starts_with(c.written)) << io.written;
    EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(io.written, '\n')), c.lines);
    EXPECT_EQ(io.noted, c.noted);
  }

  RecordedIo batch;
  ASSERT_EQ(*FindCommand("compare")->run({{Use(CompareOption::kBatch)}, {"a.tsv", "-"}, {}}, batch),
            7);
  EXPECT_EQ(batch.batch_files, 2u);  // the files go to the batch as they are
}

// The cycles' lines as the command gathers them, a block at a time, each
// day's date the day after the one before's: every line is the day's as
// written alone, across the end of a block and of a year, at both ends of
// the calendar and where the year takes a fifth digit.
TEST(CommandEntry, CyclesDaysAreEachDaysLine) {
  const struct {
    const char* birth;
    const char* from;
    int days;
  } spans[] = {{"1/1/1753", "1753-01-01", 800},
               {"1/1/1753", "9999-11-15", 800},
               {"1/1/47000", "47684-11-01", 791}};  // to 12/31/47686, the last day counted
  const std::pair<CyclesFormat, std::vector<OptionUse>> formats[] = {
      {CyclesFormat::kTabSeparated, {}},
      {CyclesFormat::kCsv, {Use(CyclesOption::kCsv)}},
      {CyclesFormat::kJsonLines, {Use(CyclesOption::kJson)}}};
  for (const auto& span : spans) {
    for (const auto& [format, options] : formats) {
      SCOPED_TRACE(std::string(span.from) + " format " + std::to_string(static_cast<int>(format)));
      std::vector<OptionUse> uses = options;
      const std::string days = std::to_string(span.days);
      uses.push_back(Use(CyclesOption::kFrom, span.from));
      uses.push_back(Use(CyclesOption::kDays, days));
      RecordedIo io;
      ASSERT_EQ(*FindCommand("cycles")->run({uses, {"Ann", span.birth}, {}}, io), 0) << io.refused;
      const std::int64_t birth = CountGiven("date of birth", span.birth)->day_number;
      const std::int64_t first = CountGiven("--from date", span.from)->day_number;
      std::string expected;
      for (int day = 0; day < span.days; ++day) {
        AppendCycleDay(expected, CycleDayOf(birth, first + day), format);
        expected += '\n';
      }
      EXPECT_TRUE(io.written == expected);
      EXPECT_GT(expected.size(), std::size_t{16} * 1024);  // more than one block
    }
  }
}

}  // namespace
}  // namespace velquora
