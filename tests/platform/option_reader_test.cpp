// Command lines read the GNU way, through libc's getopt_long: the reader on
// a table of its own, then the scripting commands' words.
#include "platform/option_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/shown_text.h"
#include "frontend/scripting/chart_command.h"
#include "frontend/scripting/command_table.h"
#include "frontend/scripting/compare_command.h"
#include "frontend/scripting/cycles_command.h"
#include "frontend/scripting/group_command.h"

namespace velquora {
namespace {

using Words = std::vector<std::string_view>;

// The words read against the command's table, then interpreted by it; help
// answers before the command reads anything.
template <typename Command>
Result<Command> Interpreted(const Words& words, std::string_view name,
                            Result<Command> (*interpret)(const OptionWords&), bool* help) {
  // The name must be one FindCommand knows, since its result is dereferenced unchecked. Going
  // through the real table means a case also fails when that table and the command's parser
  // disagree.
  const Result<OptionWords> read = ReadOptions(words, FindCommand(name)->options);
  // A refused reading returns before `*help` is written, so callers set their flag to false first.
  if (!read) return read.refusal();
  *help = read->answer == kHelpOptionId;
  // The command's parser runs even when help was asked for. Its result then says nothing useful:
  // "Ann", "-h" leaves a single operand, so a caller expecting help skips the result.
  return interpret(*read);
}

// The values run from 0 to 5 in this order, and the expected strings below spell them as digits; a
// new entry in the middle would shift them.
enum : int { kAll, kAlso, kColor, kDays, kHelp, kPair };
// "all" and "also" share the prefix "al", so "--al" is ambiguous while "--als" can only be "also".
// "also" and "pair" have no letter and are reached by their long names alone.
constexpr OptionEntry kTable[] = {
    {.name = "all", .id = kAll, .letter = 'a'},
    {.name = "also", .id = kAlso},
    {.name = "color", .id = kColor, .letter = 'c', .value = OptionValue::kRequired},
    {.name = "days", .id = kDays, .letter = 'd', .value = OptionValue::kRequired},
    {.name = "help", .id = kHelp, .letter = 'h', .answers = true},
    {.name = "pair", .id = kPair, .value = OptionValue::kTwo},
};

// The options read as "id=value" (or "id", or "id=value,second"), then the
// operands.
std::string Described(const OptionWords& read) {
  std::string text;
  for (const OptionUse& use : read.options) {
    text += std::to_string(use.id);
    // An empty value is written like none at all, so "--days=" comes out as a bare "3".
    if (!use.value.empty()) text += "=" + std::string(use.value);
    if (!use.second.empty()) text += "," + std::string(use.second);
    text += " ";
  }
  // Each option leaves a space after it and each operand puts one before it. An empty operand
  // therefore shows as a trailing space: "-", "", "--days=" gives "3 | - ".
  text += "|";
  for (const std::string_view operand : read.operands)
    text += " " + std::string(operand);
  return text;
}

// Options keep the order they were given in, repeats included, and operands are gathered from
// between them. In "-ac", "blue" the letter a takes no value, so c is read from the same word and
// takes the next one: "0 2=blue".
TEST(ReadOptions, GnuFormsInOrder) {
  // A required value is the next word even if it looks like an option, so "--days", "--all" gives
  // "3=--all". Likewise "--pa=Ann", "--all", "--all" spends the first "--all" as the second value
  // and only the other is option 0. A "--" taken as a value does not end the options.
  const struct {
    Words words;
    std::string read;
  } cases[] = {
      {{"x", "--all", "y"}, "0 | x y"},
      {{"--all", "--als", "--col=red", "--days", "7"}, "0 1 2=red 3=7 |"},
      {{"-ac", "blue", "-d7", "-cgreen"}, "0 2=blue 3=7 2=green |"},
      {{"-a", "--", "--all", "-d", "-"}, "0 | --all -d -"},
      {{"-", "", "--days="}, "3 | - "},
      {{"--days", "--all"}, "3=--all |"},
      {{"a", "-h", "--bogus"}, "4 | a"},  // help answers at once
      // Two values: the second is the next word, whatever it holds.
      {{"x", "--pair", "Ann", "9/15/43", "y"}, "5=Ann,9/15/43 | x y"},
      {{"--pa=Ann", "--all", "--all"}, "5=Ann,--all 0 |"},
      {{"--pair", "-", "--", "z"}, "5=-,-- | z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    const Result<OptionWords> read = ReadOptions(c.words, kTable);
    // This must stop the test, as the next line dereferences the result. The refusal is read only
    // when the assertion fails.
    ASSERT_TRUE(read.ok()) << read.refusal().text;
    EXPECT_EQ(Described(*read), c.read);
  }
  // An answering option may be abbreviated too. Its id stands in `answer`, besides being listed
  // among the options, as the "-h" row above shows with its 4.
  const Result<OptionWords> help = ReadOptions(Words{"--he"}, kTable);
  ASSERT_TRUE(help.ok());
  EXPECT_EQ(help->answer, kHelp);
}

// Reading stops at the first error, so "-ax", "-h" is refused for the x and the help after it is
// never reached. With "-h" before "--bogus", in the test above, help wins instead.
TEST(ReadOptions, UsageErrorsInGetoptsWords) {
  // An ambiguous or unknown long option is quoted as typed, "=yes" included, while "--all=yes" is
  // known and named without its value. "--pair" has two refusals: one when no word follows,
  // another when only the first value is there.
  const struct {
    Words words;
    std::string error;  // as standard error shows it
  } cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"--bogus=1"}, "unrecognized option '--bogus=1'"},
      {{"--=x"}, "unrecognized option '--=x'"},
      {{"--al"}, "option '--al' is ambiguous; possibilities: '--all' '--also'"},
      {{"--all=yes"}, "option '--all' doesn't allow an argument"},
      {{"--a=yes"}, "option '--a=yes' is ambiguous; possibilities: '--all' '--also'"},
      {{"--days"}, "option '--days' requires an argument"},
      {{"-d"}, "option requires an argument -- 'd'"},
      {{"--pair", "Ann"}, "option '--pair' requires two arguments"},
      {{"a", "--pair"}, "option '--pair' requires an argument"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-ax", "-h"}, "invalid option -- 'x'"},
      {{"--bogus", "-h"}, "unrecognized option '--bogus'"},
      {{"--\x1b[2J"}, "unrecognized option '--\\033[2J'"},
      {{"-\x07"}, "invalid option -- '\\a'"},
      {{"--x\xc2\x9b"}, "unrecognized option '--x\\xc2\\x9b'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const Result<OptionWords> read = ReadOptions(c.words, kTable);
    ASSERT_FALSE(read.ok());
    // The expected texts hold escapes, not raw bytes: the ESC byte in "--\x1b[2J" is compared as
    // the four characters \033.
    EXPECT_EQ(ShownText(read.refusal().text), c.error);
  }
  // "--=x" names no option even when the table holds only one.
  constexpr OptionEntry kOne[] = {{.name = "json", .id = 0}};
  // The name before "=" is empty and so a prefix of every name. With a single entry, a plain
  // search for a unique prefix would settle on "--json"; kTable cannot show that, as several names
  // would match there.
  const Result<OptionWords> one = ReadOptions(Words{"--=x"}, kOne);
  ASSERT_FALSE(one.ok());
  EXPECT_EQ(one.refusal().text, "unrecognized option '--=x'");
}

// These cases use the compare command's own table, where "--he" fits both "--help" and "--header"
// but "--hel" fits only "--help". Refusals come from two places: the reader for unknown or
// malformed options, ParseCompare for operands and options that do not go together.
TEST(ParseCompare, FormsAndUsageErrors) {
  struct Case {
    Words words;
    std::string error;  // "" for a command
    bool json = false, batch = false, help = false;
  };
  // Without "--batch" there must be exactly four operands: too few are counted in the refusal,
  // while a fifth is named. With it the operands are file names, any number of them, and "-" is
  // accepted but an empty name is not. "--csv" and "--header" are accepted only beside "--batch",
  // before or after it.
  const Case cases[] = {
      {{"Ann", "9/15/43", "Bob", "1/1/50"}, ""},
      {{"--json", "Ann", "9/15/43", "Bob", "1/1/50"}, "", true},
      {{"Ann", "9/15/43", "--json", "Bob", "1/1/50"}, "", true},
      {{"--js", "Ann", "9/15/43", "Bob", "1/1/50"}, "", true},
      {{"--batch"}, "", false, true},
      {{"--json", "--batch"}, "", true, true},
      {{"--j", "--b"}, "", true, true},
      {{"--", "-Ann-", "9/15/43", "--json", "1/1/50"}, ""},  // after --, names
      {{"-", "9/15/43", "Bob", "1/1/50"}, ""},
      {{"--help"}, "", false, false, true},
      {{"Ann", "-h"}, "", false, false, true},
      {{"--hel", "--bogus"}, "", false, false, true},
      {{"--he"}, "option '--he' is ambiguous; possibilities: '--help' '--header'"},
      {{"Ann", "9/15/43", "Bob"}, "expected NAME1 DATE1 NAME2 DATE2, got 3 argument(s)"},
      {{}, "expected NAME1 DATE1 NAME2 DATE2, got 0 argument(s)"},
      {{"A", "1", "B", "2", "C"}, "unexpected argument 'C'"},
      {{"--batch", "pairs.tsv", "-", "--csv", "--header"}, "", false, true},  // files to read
      {{"--batch", "pairs.tsv", ""}, "empty file name ''"},
      {{"--csv", "A", "1", "B", "2"}, "option '--csv' goes with '--batch'"},
      {{"--header", "A", "1", "B", "2"}, "option '--header' goes with '--batch'"},
      {{"--jsn", "A", "1", "B", "2"}, "unrecognized option '--jsn'"},
      {{"-j"}, "invalid option -- 'j'"},
      {{"--json=yes"}, "option '--json' doesn't allow an argument"},
      {{"--days", "3"}, "unrecognized option '--days'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // Reset for each row, because a refused reading leaves the flag as it was.
    bool help = false;
    const Result<CompareCommand> parsed = Interpreted(c.words, "compare", ParseCompare, &help);
    EXPECT_EQ(help, c.help);
    // Rows asking for help check the flag alone; whether their operands would do is left open.
    if (c.help) continue;
    EXPECT_EQ(parsed.ok() ? "" : parsed.refusal().text, c.error);
    if (!parsed) continue;
    EXPECT_EQ(parsed->json, c.json);
    EXPECT_EQ(parsed->batch, c.batch);
  }
  // Kept in a named vector so that the words can be compared with the operands after parsing.
  const Words ended_words = {"--", "-Ann-", "9/15/43", "--json", "x"};
  bool help = false;
  const auto ended = Interpreted(ended_words, "compare", ParseCompare, &help);
  ASSERT_TRUE(ended.ok());
  // After "--" even "--json" is a name. The last operand, "x", is no date and is still accepted:
  // ParseCompare counts the operands but does not read the dates.
  EXPECT_EQ(ended->operands, (Words{"-Ann-", "9/15/43", "--json", "x"}));
  // The operands are the caller's words, not copies that died with the reading.
  EXPECT_EQ(ended->operands[0].data(), ended_words[1].data());
}

// One or two people are accepted, so one or three operands are refused with their count and a
// fifth by its text. The defaults are 29 days, a width of 80 and no starting date.
TEST(ParseChart, FormsDefaultsAndUsageErrors) {
  struct Case {
    Words words;
    std::string error;
    int days = 29, width = 80;
    std::string from = "";  // "" for none
  };
  // Both ends of each range are accepted somewhere: 100000 days, widths 40 and 200. A number must
  // be digits throughout, so "+5" and "5x" are refused, and 99999999999, too large for a 32-bit
  // int, gets the same refusal as 39. "--days=" passes the reader with an empty value and is
  // refused by ParseChart.
  const Case cases[] = {
      {{"Ann", "9/15/43"}, ""},
      {{"Ann", "9/15/43", "Bob", "1/1/50"}, ""},
      {{"--days", "7", "Ann", "9/15/43", "--width=40"}, "", 7, 40},
      {{"Ann", "--from", "1/1/2026", "9/15/43"}, "", 29, 80, "1/1/2026"},
      {{"--from=1/1/2026", "--days=100000", "--width", "200", "A", "1/1/1"},
       "",
       100000,
       200,
       "1/1/2026"},
      {{"--fr", "1/1/2026", "--d=3", "--w", "50", "A", "1/1/1"}, "", 3, 50, "1/1/2026"},
      {{"Ann"}, "expected NAME DATE or NAME1 DATE1 NAME2 DATE2, got 1 argument(s)"},
      {{"A", "1", "B"}, "expected NAME DATE or NAME1 DATE1 NAME2 DATE2, got 3 argument(s)"},
      {{"A", "1", "B", "2", "C"}, "unexpected argument 'C'"},
      {{"A", "1", "--days", "0"}, "option '--days' takes a whole number from 1 to 100000, not '0'"},
      {{"A", "1", "--days", "+5"},
       "option '--days' takes a whole number from 1 to 100000, not '+5'"},
      {{"A", "1", "--days", "5x"},
       "option '--days' takes a whole number from 1 to 100000, not '5x'"},
      {{"A", "1", "--days="}, "option '--days' takes a whole number from 1 to 100000, not ''"},
      {{"A", "1", "--width", "39"},
       "option '--width' takes a whole number from 40 to 200, not '39'"},
      {{"A", "1", "--width", "99999999999"},
       "option '--width' takes a whole number from 40 to 200, not '99999999999'"},
      {{"A", "1", "--from"}, "option '--from' requires an argument"},
      {{"A", "1", "--json"}, "unrecognized option '--json'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // No row here asks for help; the flag is passed because Interpreted writes through the
    // pointer.
    bool help = false;
    const Result<ChartCommand> parsed = Interpreted(c.words, "chart", ParseChart, &help);
    EXPECT_EQ(parsed.ok() ? "" : parsed.refusal().text, c.error);
    if (!parsed) continue;
    EXPECT_EQ(parsed->days, c.days);
    EXPECT_EQ(parsed->width, c.width);
    // A missing date and an empty one compare alike here.
    EXPECT_EQ(parsed->from.value_or(""), c.from);
  }
}

// Only one person is accepted, so a third operand is refused by its text. Repeating "--json" or
// "--csv" is harmless; giving both is not.
TEST(ParseCycles, FormsDefaultsAndUsageErrors) {
  struct Case {
    Words words;
    std::string error;
    CyclesFormat format = CyclesFormat::kTabSeparated;
    int days = 29;
  };
  // The refusal names "--json" first whichever option came first, so both orders share this text.
  const std::string exclusive = "options '--json' and '--csv' exclude each other";
  const Case cases[] = {
      {{"Ann", "9/15/43"}, ""},
      {{"--json", "Ann", "9/15/43", "--days", "7"}, "", CyclesFormat::kJsonLines, 7},
      {{"Ann", "--csv", "9/15/43", "--csv"}, "", CyclesFormat::kCsv},
      {{"--json", "--json", "Ann", "9/15/43"}, "", CyclesFormat::kJsonLines},
      {{"--json", "--csv", "Ann", "9/15/43"}, exclusive},
      {{"--csv", "Ann", "9/15/43", "--json"}, exclusive},
      {{"--from=1/1/2026", "--days=100000", "A", "1/1/1"}, "", CyclesFormat::kTabSeparated, 100000},
      {{"A", "1", "--days", "100001"},
       "option '--days' takes a whole number from 1 to 100000, not '100001'"},
      {{"Ann"}, "expected NAME DATE, got 1 argument(s)"},
      {{"A", "1", "B", "2"}, "unexpected argument 'B'"},
      {{"A", "1", "--width", "40"}, "unrecognized option '--width'"},
  };
  for (const Case& c : cases) {
    // Traced by its words, since several rows share the same error text and would look alike in a
    // failure.
    SCOPED_TRACE(testing::PrintToString(c.words));
    bool help = false;
    const Result<CyclesCommand> parsed = Interpreted(c.words, "cycles", ParseCycles, &help);
    EXPECT_EQ(parsed.ok() ? "" : parsed.refusal().text, c.error);
    if (!parsed) continue;
    EXPECT_EQ(parsed->format, c.format);
    EXPECT_EQ(parsed->days, c.days);
  }
}

TEST(ParseGroup, FormsAndUsageErrors) {
  struct Case {
    Words words;
    std::string error;      // "" for a command
    std::string read = "";  // what it asks for, as `asked` writes it
  };
  // Writes the fields in a fixed order, whatever order the words had: "--csv", "--header",
  // "--json" still reads "json csv header". Limits and the person appear only when set.
  const auto asked = [](const GroupCommand& command) {
    std::string text;
    if (command.json) text += "json ";
    if (command.csv) text += "csv ";
    if (command.header) text += "header ";
    if (command.matrix) text += "matrix ";
    if (command.top) text += "top " + std::to_string(*command.top) + " ";
    if (command.best) text += "best " + std::to_string(*command.best) + " ";
    if (command.with) {
      text +=
          "with " + std::string(command.with->name) + " " + std::string(command.with->date) + " ";
    }
    text += "|";
    for (const std::string_view file : command.files)
      text += " " + std::string(file);
    return text;
  };
  const std::string top = "option '--top' takes a whole number from 1 to 2147483647, not ";
  // No words at all make a valid command with an empty file list. Of two "--top" options the last
  // counts, and 2147483647, the largest 32-bit int, is the last number accepted. "--with" may join
  // "--top" but neither "--best" nor "--matrix". The refusals name a pair in a fixed order, so
  // "--top", "1", "--matrix" still puts "--matrix" first.
  const Case cases[] = {
      {{}, "", "|"},
      {{"a.tsv", "-", "--csv", "--header", "--json"}, "", "json csv header | a.tsv -"},
      {{"--top", "10", "--top=3", "people"}, "", "top 3 | people"},
      {{"--best", "2147483647"}, "", "best 2147483647 |"},
      {{"--with", "Ann", "9/15/43", "a", "--top", "5"}, "", "top 5 with Ann 9/15/43 | a"},
      {{"--matrix", "--csv", "--header", "-"}, "", "csv header matrix | -"},
      {{"--top", "0"}, top + "'0'"},
      {{"--top", "2147483648"}, top + "'2147483648'"},
      {{"--best", "x"}, "option '--best' takes a whole number from 1 to 2147483647, not 'x'"},
      {{"--with", "Ann"}, "option '--with' requires two arguments"},
      {{"--matrix", "--json"}, "options '--matrix' and '--json' exclude each other"},
      {{"--top", "1", "--matrix"}, "options '--matrix' and '--top' exclude each other"},
      {{"--matrix", "--best", "1"}, "options '--matrix' and '--best' exclude each other"},
      {{"--matrix", "--with", "A", "1/1/50"}, "options '--matrix' and '--with' exclude each other"},
      {{"--best", "1", "--top", "1"}, "options '--best' and '--top' exclude each other"},
      {{"--best", "1", "--with", "A", "1/1/50"},
       "options '--best' and '--with' exclude each other"},
      {{"--batch"}, "unrecognized option '--batch'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    bool help = false;
    const Result<GroupCommand> parsed = Interpreted(c.words, "group", ParseGroup, &help);
    EXPECT_EQ(parsed.ok() ? "" : parsed.refusal().text, c.error);
    if (parsed) {
      // Compared only for accepted commands; a refused row is settled by its error text.
      EXPECT_EQ(asked(*parsed), c.read);
    }
  }
}

}  // namespace
}  // namespace velquora
