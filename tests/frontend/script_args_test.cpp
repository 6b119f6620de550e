/*
 * Checks how the words of the compare and chart commands become a command, a call for help or a
 * usage error. Each table row gives the words and the exact error text, and the loops look at the
 * command's fields only when no error is expected.
 */
#include "frontend/script_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquora {
namespace {

using Words = std::vector<std::string_view>;

// Options may stand among the operands until --, after which even --json is an operand. A lone -
// is an operand too. Help wins over a wrong operand count: Ann -h asks for help and is no error.
TEST(ParseCompare, FormsAndUsageErrors) {
  struct Case {
    Words words;
    std::string error;  // "" for a command
    bool json = false, batch = false, help = false;
  };
  const Case cases[] = {
      {{"Ann", "9/15/43", "Bob", "1/1/50"}, ""},
      {{"--json", "Ann", "9/15/43", "Bob", "1/1/50"}, "", true},
      {{"Ann", "9/15/43", "--json", "Bob", "1/1/50"}, "", true},
      {{"--batch"}, "", false, true},
      {{"--json", "--batch"}, "", true, true},
      {{"--", "-Ann-", "9/15/43", "--json", "1/1/50"}, ""},  // after --, names
      {{"-", "9/15/43", "Bob", "1/1/50"}, ""},
      {{"--help"}, "", false, false, true},
      {{"Ann", "-h"}, "", false, false, true},
      {{"Ann", "9/15/43", "Bob"}, "expected NAME1 DATE1 NAME2 DATE2, got 3 argument(s)"},
      {{}, "expected NAME1 DATE1 NAME2 DATE2, got 0 argument(s)"},
      {{"A", "1", "B", "2", "C"}, "unexpected argument 'C'"},
      {{"--batch", "A"}, "unexpected argument 'A' (--batch reads the pairs from standard input)"},
      {{"--jsn", "A", "1", "B", "2"}, "unrecognized option '--jsn'"},
      {{"-j"}, "unrecognized option '-j'"},
      {{"--json=yes"}, "option '--json' doesn't allow an argument"},
      {{"--days", "3"}, "unrecognized option '--days'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const Parsed<CompareCommand> parsed = ParseCompare(c.words);
    EXPECT_EQ(parsed.error, c.error);
    EXPECT_EQ(parsed.help, c.help);
    if (!c.error.empty() || c.help) continue;
    EXPECT_EQ(parsed.command.json, c.json);
    EXPECT_EQ(parsed.command.batch, c.batch);
  }
  // The table checks the flags but not the operands, so this call shows that -- itself is dropped
  // and the words after it stay in order. The views point at string literals, which outlive the
  // temporary list.
  const Parsed<CompareCommand> ended = ParseCompare({"--", "-Ann-", "9/15/43", "--json", "x"});
  EXPECT_EQ(ended.command.operands, (Words{"-Ann-", "9/15/43", "--json", "x"}));
}

TEST(ParseChart, FormsDefaultsAndUsageErrors) {
  struct Case {
    Words words;
    std::string error;
    // These defaults hold when a row gives no option. Days run from 1 to 100000 and width from 40
    // to 200, so 0 and 39 are refused while 40 and 200 pass.
    int days = 29, width = 80;
    std::string from = "";  // "" for none
  };
  // A value may be the next word or follow an equals sign. Numbers must be digits throughout, so
  // +5, 5x and the empty value of --days= are refused, and one too large for an int gets the range
  // message instead of wrapping.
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
    const Parsed<ChartCommand> parsed = ParseChart(c.words);
    EXPECT_EQ(parsed.error, c.error);
    if (!c.error.empty()) continue;
    EXPECT_EQ(parsed.command.days, c.days);
    EXPECT_EQ(parsed.command.width, c.width);
    EXPECT_EQ(parsed.command.from.value_or(""), c.from);
  }
}

}  // namespace
}  // namespace velquora
