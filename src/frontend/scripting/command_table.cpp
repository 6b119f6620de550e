/*
 * Holds the constant table of the five scripting commands and answers every question asked of it:
 * which entry a word names, what to say when it names none, and how the help reads. A caller looks
 * a word up with FindCommand and calls the entry's run, which goes through ParseAndRun to the
 * command's own functions; for a word that is not found, UnknownCommand makes the message, using
 * OneEditApart to suggest names. The help functions build their text from the same entries, so a
 * command added to kCommands appears in the lookup, the suggestions and the help at once.
 */
#include "frontend/scripting/command_table.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/program_name.h"
#include "common/shown_text.h"
#include "frontend/scripting/chart_command.h"
#include "frontend/scripting/compare_command.h"
#include "frontend/scripting/cycles_command.h"
#include "frontend/scripting/day_command.h"
#include "frontend/scripting/group_command.h"

namespace velquora {
namespace {

// A command's parse and run as the table holds them: a refused reading is
// a usage error, anything else the command's own exit status.
template <auto kParse, auto kRun>
Result<int> ParseAndRun(const OptionWords& words, CommandIo& io) {
  // Only the words go in, so whether they make a usage error is settled before the command gets
  // hold of `io`.
  const auto command = kParse(words);
  // Hands on the reason alone, since the parsed command's Result and the returned Result<int> are
  // different types.
  if (!command) return command.refusal();
  // The status goes into the Result as a value even when it tells of a failure, so a caller has to
  // look at both: a refusal means the words were wrong, a nonzero status that the command ran and
  // reported it.
  return kRun(*command, io);
}

// csv and header belong to the --batch form in kCompareForms, but no entry here ties them to
// batch; the table says which options exist, not which go together.
constexpr OptionEntry kCompareOptions[] = {
    kHelpOption,
    {.name = "json", .id = OptionId(CompareOption::kJson)},
    {.name = "batch", .id = OptionId(CompareOption::kBatch)},
    {.name = "csv", .id = OptionId(CompareOption::kCsv)},
    {.name = "header", .id = OptionId(CompareOption::kHeader)},
};
// Two separate forms, so CommandHelp prints two usage lines, the second under the first, and
// UsageFormsOfCommands prints an "or:" line for each.
constexpr std::string_view kCompareForms[] = {
    "[--json] NAME1 DATE1 NAME2 DATE2",
    "--batch [--json] [--csv] [--header] [FILE]...",
};

// The three options with kRequired take a value, as DATE, N and W in kChartForms show; svg and
// html are plain switches and leave .value at its default.
constexpr OptionEntry kChartOptions[] = {
    kHelpOption,
    {.name = "from", .id = OptionId(ChartOption::kFrom), .value = OptionValue::kRequired},
    {.name = "days", .id = OptionId(ChartOption::kDays), .value = OptionValue::kRequired},
    {.name = "width", .id = OptionId(ChartOption::kWidth), .value = OptionValue::kRequired},
    {.name = "svg", .id = OptionId(ChartOption::kSvg)},
    {.name = "html", .id = OptionId(ChartOption::kHtml)},
};
constexpr std::string_view kChartForms[] = {
    "[--from DATE] [--days N] [--width W | --svg | --html]\nNAME DATE [NAME DATE]",
};

// from and days are spelled as in kChartOptions but carry ids of CyclesOption, so the entries
// cannot be shared between the two arrays.
constexpr OptionEntry kCyclesOptions[] = {
    kHelpOption,
    {.name = "from", .id = OptionId(CyclesOption::kFrom), .value = OptionValue::kRequired},
    {.name = "days", .id = OptionId(CyclesOption::kDays), .value = OptionValue::kRequired},
    {.name = "json", .id = OptionId(CyclesOption::kJson)},
    {.name = "csv", .id = OptionId(CyclesOption::kCsv)},
    {.name = "header", .id = OptionId(CyclesOption::kHeader)},
};
// The line feed stands in for the space before NAME. After the 23 columns of "Usage: velquora
// cycles " the options reach column 75, and the names would take the line to 85.
constexpr std::string_view kCyclesForms[] = {
    "[--from DATE] [--days N] [--json | --csv] [--header]\nNAME DATE",
};

constexpr OptionEntry kDayOptions[] = {
    kHelpOption,
    {.name = "on", .id = OptionId(DayOption::kOn), .value = OptionValue::kRequired},
    {.name = "json", .id = OptionId(DayOption::kJson)},
};
constexpr std::string_view kDayForms[] = {
    "[--on DATE] [--json] NAME DATE",
};

// with is the one option that takes two words, the NAME and DATE of its form, hence kTwo; top and
// best take one, their K.
constexpr OptionEntry kGroupOptions[] = {
    kHelpOption,
    {.name = "csv", .id = OptionId(GroupOption::kCsv)},
    {.name = "header", .id = OptionId(GroupOption::kHeader)},
    {.name = "json", .id = OptionId(GroupOption::kJson)},
    {.name = "top", .id = OptionId(GroupOption::kTop), .value = OptionValue::kRequired},
    {.name = "best", .id = OptionId(GroupOption::kBest), .value = OptionValue::kRequired},
    {.name = "with", .id = OptionId(GroupOption::kWith), .value = OptionValue::kTwo},
    {.name = "matrix", .id = OptionId(GroupOption::kMatrix)},
};
// One form for each way of ranking or showing the pairs. The third is broken before [FILE]..., as
// it would otherwise run to 86 columns: 22 before the form, 54 up to [--header] and 10 for the
// rest.
constexpr std::string_view kGroupForms[] = {
    "[--top K] [--json] [--csv] [--header] [FILE]...",
    "--best K [--json] [--csv] [--header] [FILE]...",
    "--with NAME DATE [--top K] [--json] [--csv] [--header]\n[FILE]...",
    "--matrix [--csv] [--header] [FILE]...",
};

// The program's help lists the commands in this order, while UnknownCommand sorts its own list of
// the names. Spans and views here refer to the arrays above and to literals, all of static
// storage. Names must differ, since FindCommand returns the first match, and must have at most 11
// characters for the padding in SummariesOfCommands.
constexpr CommandEntry kCommands[] = {
    {
        .name = "compare",
        .options = kCompareOptions,
        .forms = kCompareForms,
        .summary = "print the printer's report of one pair (--json: as JSON);\n"
                   "--batch: a pair a line from files or standard input,\n"
                   "tab-separated or CSV",
        .help = "Compares two people as the dialog does and prints what its printer gets:\n"
                "the heading, the dates and the report. --json prints one JSON object of the\n"
                "figures instead.\n"
                "\n"
                "--batch reads one pair a line from the FILEs in order as one stream (- for\n"
                "standard input, also read when no FILE is named): NAME1, DATE1, NAME2 and\n"
                "DATE2 divided by tabs; a line that begins with # is a comment unless it\n"
                "reads as a pair. It prints a line a pair: the names, the three percentages\n"
                "and the average divided by tabs, or with --json one JSON object. A line that\n"
                "cannot be read is said on standard error, with its FILE:LINE, and skipped.\n"
                "Pairs typed at a terminal end with Ctrl+D.\n"
                "  --header  each FILE's first line that is neither empty nor a comment is a\n"
                "            header: skipped, and the output starts with a header of its own\n"
                "  --csv     CSV (RFC 4180) in and out in place of tabs: fields in double\n"
                "            quotes where they hold a comma or a quote, quotes doubled\n"
                "\n"
                "Dates are read as the dialog reads them (mm/dd/yy, month first, a year below\n"
                "100 in the 1900s; a date in double quotes is taken without them, a comma is\n"
                "refused) or as YYYY-MM-DD; the years 1753 to 47686. A two-digit year, or a\n"
                "day past the end of its month (2/30/1943 is March 2), is taken and said on\n"
                "standard error with the day it was read as; in a batch the first of each\n"
                "kind with its FILE:LINE, and at the end how many more there were.\n",
        .doing = "comparing",
        .run = ParseAndRun<ParseCompare, RunCompare>,
    },
    {
        .name = "chart",
        .options = kChartOptions,
        .forms = kChartForms,
        .summary = "draw the cycles of one or two people, a row a day, or as an\n"
                   "SVG picture (--svg) or an HTML page (--html)",
        .help = "Draws the cycles of one or two people, a row a day for N days from DATE\n"
                "(default today, not before a date of birth), on an axis from -100% to +100%:\n"
                "P E I are the physical, emotional and intellectual cycles of the first\n"
                "person, p e i those of the second, * two in one cell. N is 29 by default;\n"
                "on a terminal, as many days as fit its rows (at least 7). W is the width of\n"
                "a row, 40 to 200 (default 80). --svg draws the chart as an SVG picture\n"
                "instead: a curve for each cycle in a colour and line pattern of its own, the\n"
                "second person's thinner, a dot on each critical day, a line at today and the\n"
                "dates along the bottom. --html writes an HTML page of the picture and a\n"
                "table of the days, which prints a page for each 60 days. --width is the text\n"
                "chart's and is refused with either. DATE may be today, today+N or today-N\n"
                "(N days). Dates are read as the dialog reads them (mm/dd/yy, month first) or\n"
                "as YYYY-MM-DD.\n",
        .doing = "drawing the chart",
        .run = ParseAndRun<ParseChart, RunChart>,
    },
    {
        .name = "cycles",
        .options = kCyclesOptions,
        .forms = kCyclesForms,
        .summary = "one person's cycles day by day, with the critical days",
        .help = "Prints one person's cycles day by day, a line a day for N days (default 29)\n"
                "from DATE (default today, the local date; not before the date of birth):\n"
                "the day as YYYY-MM-DD, the days alive on it (0 on the birth day), the\n"
                "physical, emotional and intellectual values as whole percentages of\n"
                "100 sin(2 pi days / length), -100 to 100, and the cycles critical that day\n"
                "(their curve crosses zero: days alive mod length is 0 or length/2 rounded\n"
                "down), divided by commas. Tab-separated; --csv: CSV (RFC 4180); --json:\n"
                "JSON Lines with the fields date, days_alive, physical, emotional,\n"
                "intellectual and critical (a list). --header starts tab-separated or CSV\n"
                "lines with a line of those field names. DATE may be today, today+N or\n"
                "today-N (N days). Dates are read as the dialog reads them (mm/dd/yy, month\n"
                "first) or as YYYY-MM-DD.\n",
        .doing = "working out the cycles",
        .run = ParseAndRun<ParseCycles, RunCycles>,
    },
    {
        .name = "day",
        .options = kDayOptions,
        .forms = kDayForms,
        .summary = "one person's day: each cycle's value, whether it rises or\n"
                   "falls, and its next critical day, high and low",
        .help = "Tells where one person's cycles stand on one day, DATE (default today, the\n"
                "local date; not before the date of birth): for the physical, emotional and\n"
                "intellectual cycles, the value as cycles gives it, whether it is rising or\n"
                "falling, and the first critical day, high and low on or after the day; then\n"
                "the first day on or after it that is critical in two or three cycles.\n"
                "--json prints one JSON object instead: name, date, days_alive, cycles (an\n"
                "object of physical, emotional and intellectual, each with value, direction,\n"
                "next_critical, next_high and next_low) and next_multiple_critical (its date\n"
                "and its cycles). DATE may be today, today+N or today-N (N days). Dates are\n"
                "read as the dialog reads them (mm/dd/yy, month first) or as YYYY-MM-DD.\n"
                "\n"
                "Example: velquora day --on 2026-06-15 Ann 9/15/1943\n",
        .doing = "working out the day",
        .run = ParseAndRun<ParseDay, RunDay>,
    },
    {
        .name = "group",
        .options = kGroupOptions,
        .forms = kGroupForms,
        .summary = "a group of people from files, a person a line: every pair\n"
                   "ranked by its average, the best K pairs (--top), each one's\n"
                   "K best matches (--best), everyone against one person\n"
                   "(--with), or a table of the averages (--matrix)",
        .help = "Reads people, one a line, from the FILEs in order as one stream (- for\n"
                "standard input, also read when no FILE is named): NAME and DATE divided by a\n"
                "tab; a line that begins with # is a comment unless it reads as a person. A\n"
                "line that cannot be read is said on standard error, with its FILE:LINE, and\n"
                "skipped. It prints every pair of them once, a line a pair as compare --batch\n"
                "prints it (the names, the three percentages and the average divided by tabs,\n"
                "or with --json one JSON object), ranked by the average, highest first; pairs\n"
                "of equal average in input order, the earlier person's line first, then the\n"
                "other's, and the earlier person first in the line. People typed at a\n"
                "terminal end with Ctrl+D.\n"
                "  --top K           only the first K pairs of that ranking\n"
                "  --best K          for each person in input order, the K others that match\n"
                "                    them best, ranked alike, that person first in each line\n"
                "  --with NAME DATE  everyone in the input ranked against that person, who\n"
                "                    comes first in each line (with --top K, the first K)\n"
                "  --matrix          a table of the averages: a header row of an empty cell\n"
                "                    and the names, then a row a person, its name and the\n"
                "                    averages, empty where a person meets themself; at most\n"
                "                    2000 people\n"
                "  --header          each FILE's first line that is neither empty nor a\n"
                "                    comment is a header: skipped, and the pairs start\n"
                "                    with a header line of their own\n"
                "  --csv             CSV (RFC 4180) in and out in place of tabs\n"
                "\n"
                "Dates are read as the dialog reads them (mm/dd/yy, a year below 100 in the\n"
                "1900s) or as YYYY-MM-DD; the years 1753 to 47686. A pair's figures depend\n"
                "only on the days between the two birth dates, taken modulo 21252 (23 x 28 x\n"
                "33): the ranking comes from that one table, so memory grows with the people\n"
                "and never with the pairs.\n",
        .doing = "ranking the group",
        .run = ParseAndRun<ParseGroup, RunGroup>,
    },
};

// The width of "Usage: " and of "  or:  ", which every form's line starts
// with; a form's further lines are indented to its first's words.
constexpr std::size_t kUsageLead = 7;
// The program's help indents each summary past the longest command's name.
constexpr std::size_t kSummaryIndent = 13;

// The lines of `form` after "LEAD velquora NAME ", its further lines
// indented to stand under its first word.
void AppendForm(std::string& out, std::string_view lead, const CommandEntry& command,
                std::string_view form) {
  // Counts what the next line writes before the form: the lead, the program's name, a space, the
  // command's name, a space. For day that is 7 + 8 + 1 + 3 + 1 = 20.
  const std::size_t indent = kUsageLead + kProgramName.size() + 1 + command.name.size() + 1;
  out.append(lead).append(kProgramName).append(" ").append(command.name).append(" ");
  for (std::size_t end; (end = form.find('\n')) != std::string_view::npos;) {
    // The indent is written with the line feed, before the next part is known, so a form that
    // ended in a line feed would leave a line of bare spaces.
    out.append(form.substr(0, end)).append("\n").append(indent, ' ');
    // Steps past the line feed as well; left in place, it would be found again at once and the
    // loop would not end.
    form.remove_prefix(end + 1);
  }
  out.append(form).append("\n");
}

// Whether `b` is `a` with one character added, dropped, changed, or two
// neighbours swapped: the slips a typed word most often has.
bool OneEditApart(std::string_view a, std::string_view b) {
  // With the shorter word in `a`, a character added and one dropped become the same case. Only the
  // local views are swapped.
  if (a.size() > b.size()) std::swap(a, b);
  // The swap keeps this unsigned difference from wrapping. It also turns away an empty word, as
  // the shortest command name has three letters.
  if (b.size() - a.size() > 1) return false;
  std::size_t at = 0;
  // Finds the first place where the words differ, or the end of `a`. Testing against a.size() is
  // enough to keep b[at] in range, as `b` is at least as long.
  while (at < a.size() && a[at] == b[at])
    ++at;
  // Here `b` has exactly one character more, and skipping it must leave equal rests: "grup" and
  // "group" part at 2, and "up" is left of both. `at` is at most a.size(), so at + 1 does not pass
  // the end of `b`. With "cycle" and "cycles" both rests are empty, which also counts.
  if (a.size() < b.size()) return a.substr(at) == b.substr(at + 1);
  // Must come before the next line: with `at` at the end, substr(at + 1) would start past the end
  // and throw std::out_of_range.
  if (at == a.size()) return false;  // the same word
  // One character changed: "chast" and "chart" differ at 3 and agree again from 4.
  if (a.substr(at + 1) == b.substr(at + 1)) return true;
  // Two neighbours swapped: "dya" and "day" part at 1, the two letters match crosswise, and the
  // empty rests are equal. The size test comes first so that at + 1 is not read past the end, and
  // at + 2 is then a valid start for substr.
  return at + 1 < a.size() && a[at] == b[at + 1] && a[at + 1] == b[at] &&
         a.substr(at + 2) == b.substr(at + 2);
}

}  // namespace

// Puts the message together in three parts: the word itself, the suggestions if there are any, and
// the list of names. For "cycle" it ends "; did you mean 'cycles'? (commands: chart, compare,
// cycles, day, group)".
std::string UnknownCommand(std::string_view word) {
  std::vector<std::string_view> names;
  for (const CommandEntry& command : kCommands)
    names.push_back(command.name);
  // Sorts the local list of views, not the table; the suggestions and the closing list both follow
  // this order.
  std::ranges::sort(names);
  std::string text = "unknown command " + QuotedText(word);
  std::string meant;
  for (const std::string_view name : names) {
    if (!OneEditApart(word, name)) continue;
    // The quote opened here is closed by the next separator or by the "'?" after the loop, so a
    // second suggestion would read "'A' or 'B'?". An empty `meant` marks the first one.
    meant += meant.empty() ? "; did you mean '" : "' or '";
    meant += name;
  }
  // Without a near name the sentence goes straight on to the list, with no question and no stray
  // quote.
  if (!meant.empty()) text += meant + "'?";
  text += " (commands:";
  // The first name is told by its text and not by its position, which works because the names
  // differ; each later one gets a comma before it.
  for (const std::string_view name : names)
    text.append(name == names.front() ? " " : ", ").append(name);
  return text + ")";
}

// A view of the table itself, without a copy; it stays valid while the program runs.
std::span<const CommandEntry> ScriptingCommands() {
  return kCommands;
}

// An exact comparison, case included: neither "Day" nor the beginning of a name is accepted.
// Nothing found gives nullptr, which the caller has to test before using the entry.
const CommandEntry* FindCommand(std::string_view name) {
  const auto found = std::ranges::find(kCommands, name, &CommandEntry::name);
  return found == std::end(kCommands) ? nullptr : found;
}

std::string CommandHelp(const CommandEntry& command) {
  std::string help;
  // For group this gives "Usage: velquora group [--top K]..." and three more forms, each after
  // seven spaces in place of the label. Testing `help` for emptiness works because AppendForm adds
  // at least a line feed each time.
  for (const std::string_view form : command.forms)
    AppendForm(help, help.empty() ? "Usage: " : "       ", command, form);
  // Ends up as the empty line between the forms and the text, since the last form has already
  // closed its own line.
  help += '\n';
  help += command.help;
  return help;
}

std::string UsageFormsOfCommands() {
  std::string forms;
  // Table order outside and form order inside, so a command's forms stay together. The result ends
  // in a line feed and has no heading of its own.
  for (const CommandEntry& command : kCommands) {
    for (const std::string_view form : command.forms)
      AppendForm(forms, "  or:  ", command, form);
  }
  return forms;
}

std::string SummariesOfCommands() {
  std::string summaries;
  for (const CommandEntry& command : kCommands) {
    std::string_view summary = command.summary;
    summaries.append("  ").append(command.name);
    // Fills up to column 13: "day" gets 13 - 2 - 3 = 8 spaces, "compare" 4. The subtraction is
    // unsigned and would wrap for a name longer than 11 characters.
    summaries.append(kSummaryIndent - 2 - command.name.size(), ' ');
    // Further summary lines start at the same column as the first. With the 60 columns allowed to
    // a summary line, the widest output line has 73.
    for (std::size_t end; (end = summary.find('\n')) != std::string_view::npos;) {
      summaries.append(summary.substr(0, end)).append("\n").append(kSummaryIndent, ' ');
      summary.remove_prefix(end + 1);
    }
    // Writes the last line, or the only one; the table's summaries therefore carry no line feed at
    // their end, unlike the help texts.
    summaries.append(summary).append("\n");
  }
  return summaries;
}

}  // namespace velquora
