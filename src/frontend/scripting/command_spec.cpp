/*
 * Holds the constant table of the compare, chart and cycles commands and turns it into lookups and
 * help text. FindCommand picks an entry by name, and the entry's run member leads through
 * ParseAndRun to that command's own parse and run functions. The help builders walk the same
 * entries: CommandHelp for one command, UsageFormsOfCommands and SummariesOfCommands for the whole
 * table, with AppendForm laying out the usage lines of the first two. Nothing here changes after
 * compilation, so the functions may be called in any order.
 */
#include "frontend/scripting/command_spec.h"

#include <algorithm>

#include "common/program_name.h"
#include "frontend/scripting/chart_command.h"
#include "frontend/scripting/compare_command.h"
#include "frontend/scripting/cycles_command.h"

namespace velquora {
namespace {

// A command's parse and run as the table holds them: a refused reading is
// a usage error, anything else the command's own exit status.
template <auto kParse, auto kRun>
Result<int> ParseAndRun(const OptionWords& words, CommandIo& io) {
  // kParse is given the words but not `io`, so a refused reading is returned before kRun is
  // called. Both functions are template arguments, which makes each pair one plain function that
  // the table's run member can hold.
  const auto command = kParse(words);
  if (!command) return command.refusal();
  // A run that goes wrong still returns a number, so it counts as a result here and not as a
  // refusal; only kParse can make a usage error.
  return kRun(*command, io);
}

constexpr OptionEntry kCompareOptions[] = {
    kHelpOption,
    {.name = "json", .id = OptionId(CompareOption::kJson)},
    {.name = "batch", .id = OptionId(CompareOption::kBatch)},
    {.name = "csv", .id = OptionId(CompareOption::kCsv)},
    {.name = "header", .id = OptionId(CompareOption::kHeader)},
};
constexpr std::string_view kCompareForms[] = {
    "[--json] NAME1 DATE1 NAME2 DATE2",
    "--batch [--json] [--csv] [--header] [FILE]...",
};

// Each option stands alone in this table. That --width, --svg and --html exclude one another is
// written in kChartForms, and nothing in these entries enforces it.
constexpr OptionEntry kChartOptions[] = {
    kHelpOption,
    {.name = "from", .id = OptionId(ChartOption::kFrom), .value = OptionValue::kRequired},
    {.name = "days", .id = OptionId(ChartOption::kDays), .value = OptionValue::kRequired},
    {.name = "width", .id = OptionId(ChartOption::kWidth), .value = OptionValue::kRequired},
    {.name = "svg", .id = OptionId(ChartOption::kSvg)},
    {.name = "html", .id = OptionId(ChartOption::kHtml)},
};
// One form, not two: the line feed only breaks it. After "Usage: velquora chart " (22 columns) the
// first part ends at column 75; with the names on the same line it would reach 97.
constexpr std::string_view kChartForms[] = {
    "[--from DATE] [--days N] [--width W | --svg | --html]\nNAME DATE [NAME DATE]",
};

constexpr OptionEntry kCyclesOptions[] = {
    kHelpOption,
    {.name = "from", .id = OptionId(CyclesOption::kFrom), .value = OptionValue::kRequired},
    {.name = "days", .id = OptionId(CyclesOption::kDays), .value = OptionValue::kRequired},
    {.name = "json", .id = OptionId(CyclesOption::kJson)},
    {.name = "csv", .id = OptionId(CyclesOption::kCsv)},
};
constexpr std::string_view kCyclesForms[] = {
    "[--from DATE] [--days N] [--json | --csv] NAME DATE",
};

// The order here is the order of the help output. The options and forms members refer to the
// arrays above, so those must keep static storage, and the designators must follow the member
// order of CommandSpec, as C++20 demands.
constexpr CommandSpec kCommands[] = {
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
                "DATE2 divided by tabs; lines that begin with # are comments. It prints a\n"
                "line a pair: the names, the three percentages and the average divided by\n"
                "tabs, or with --json one JSON object. A line that cannot be read is said on\n"
                "standard error, with its FILE:LINE, and skipped.\n"
                "  --header  the first line of the input is a header: skipped, and the output\n"
                "            starts with a header line of its own\n"
                "  --csv     CSV (RFC 4180) in and out in place of tabs: fields in double\n"
                "            quotes where they hold a comma or a quote, quotes doubled\n"
                "\n"
                "Dates are read as the dialog reads them (mm/dd/yy, a year below 100 in the\n"
                "1900s; a date in double quotes is taken without them, a comma is refused)\n"
                "or as YYYY-MM-DD; the years 1753 to 47686.\n",
        .run = ParseAndRun<ParseCompare, RunCompare>,
    },
    {
        .name = "chart",
        .options = kChartOptions,
        .forms = kChartForms,
        .summary = "draw the cycles of one or two people, a row a day, or as an\n"
                   "SVG picture (--svg) or an HTML page (--html)",
        .help = "Draws the cycles of one or two people, a row a day for N days (default 29)\n"
                "from DATE (default today), on an axis from -100% to +100%: P E I are the\n"
                "physical, emotional and intellectual cycles of the first person, p e i those\n"
                "of the second, * two in one cell. W is the width of a row, 40 to 200\n"
                "(default 80). --svg draws the chart as an SVG picture instead: a curve for\n"
                "each cycle in a colour and line pattern of its own, the second person's\n"
                "thinner, a dot on each critical day, a line at today and the dates along the\n"
                "bottom. --html writes an HTML page of the picture and a table of the days,\n"
                "which prints a page for each 60 days.\n"
                "Dates are read as the dialog reads them (mm/dd/yy) or as YYYY-MM-DD.\n",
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
                "intellectual and critical (a list). Dates are read as the dialog reads them\n"
                "(mm/dd/yy) or as YYYY-MM-DD.\n",
        .run = ParseAndRun<ParseCycles, RunCycles>,
    },
};

// The width of "Usage: " and of "  or:  ", which every form's line starts
// with; a form's further lines are indented to its first's words.
constexpr std::size_t kUsageLead = 7;
// The program's help indents each summary past the longest command's name.
constexpr std::size_t kSummaryIndent = 13;

// The lines of `form` after "LEAD velquora NAME ", its further lines
// indented to stand under its first word.
void AppendForm(std::string& out, std::string_view lead, const CommandSpec& command,
                std::string_view form) {
  // The two ones are the spaces after the program's name and the command's. For chart that is 7 +
  // 8 + 1 + 5 + 1 = 22. A lead of another width than kUsageLead would put the further lines out of
  // step with the first.
  const std::size_t indent = kUsageLead + kProgramName.size() + 1 + command.name.size() + 1;
  out.append(lead).append(kProgramName).append(" ").append(command.name).append(" ");
  // Each pass writes one line and the indent of the next, then cuts it from `form`, which is a
  // copy of the view, so the table keeps its text. The last line has no line feed and is written
  // after the loop; a form without any goes straight there.
  for (std::size_t end; (end = form.find('\n')) != std::string_view::npos;) {
    out.append(form.substr(0, end)).append("\n").append(indent, ' ');
    form.remove_prefix(end + 1);
  }
  out.append(form).append("\n");
}

}  // namespace

std::span<const CommandSpec> ScriptingCommands() {
  return kCommands;
}

// Matches the whole name, case included. The pointer leads into the constant table, so the caller
// does not own it and it stays valid while the program runs.
const CommandSpec* FindCommand(std::string_view name) {
  const auto found = std::ranges::find(kCommands, name, &CommandSpec::name);
  return found == std::end(kCommands) ? nullptr : found;
}

std::string CommandHelp(const CommandSpec& command) {
  std::string help;
  // `help` is empty only before the first form, so that one gets "Usage: " and the later ones
  // seven spaces, the same width, which keeps the forms in one column.
  for (const std::string_view form : command.forms)
    AppendForm(help, help.empty() ? "Usage: " : "       ", command, form);
  help += '\n';
  // The help texts end with their own line feed, so none is added; a new entry has to do the same.
  help += command.help;
  return help;
}

std::string UsageFormsOfCommands() {
  std::string forms;
  for (const CommandSpec& command : kCommands) {
    // Here the first form too gets "  or:  ", since these lines are made to continue a synopsis
    // that has already begun.
    for (const std::string_view form : command.forms)
      AppendForm(forms, "  or:  ", command, form);
  }
  return forms;
}

std::string SummariesOfCommands() {
  std::string summaries;
  for (const CommandSpec& command : kCommands) {
    std::string_view summary = command.summary;
    summaries.append("  ").append(command.name);
    // Pads the name to column 13: two spaces, "chart" and six more. The sum is unsigned, so a name
    // of more than 11 characters would wrap round to a huge count; kSummaryIndent has to grow with
    // the longest name.
    summaries.append(kSummaryIndent - 2 - command.name.size(), ' ');
    for (std::size_t end; (end = summary.find('\n')) != std::string_view::npos;) {
      summaries.append(summary.substr(0, end)).append("\n").append(kSummaryIndent, ' ');
      summary.remove_prefix(end + 1);
    }
    summaries.append(summary).append("\n");
  }
  return summaries;
}

}  // namespace velquora
