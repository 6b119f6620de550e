/*
 * Runs the compare, chart and cycles commands from the process's arguments to an exit status.
 * IsScriptingCommand must have accepted the command line before RunScriptingCommand is called,
 * since the latter reads argv[1] unchecked. RunParsed then turns the remaining words into a
 * command struct and passes it to that command's runner, unless the words are refused or ask for
 * help. Apart from the batch, which is handed on whole, a runner fills a ScriptOutput's text, and
 * its Finish gives the exit status.
 */
#include "platform/scripting/scripting.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/scripting/chart_command.h"
#include "frontend/scripting/pair_report.h"
#include "frontend/scripting/script_args.h"
#include "frontend/scripting/svg_chart.h"
#include "platform/command_options.h"
#include "platform/script_output.h"
#include "platform/scripting/batch_input.h"

namespace velquora {
namespace {

// Help prints this text as it stands, and nothing ties it to kCompareOptions or ParseCompare: a
// changed option or limit has to be changed here by hand too.
constexpr std::string_view kCompareUsage =
    "Usage: velquora compare [--json] NAME1 DATE1 NAME2 DATE2\n"
    "       velquora compare --batch [--json] [--csv] [--header] [FILE]...\n"
    "\n"
    "Compares two people as the dialog does and prints what its printer gets:\n"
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
    "or as YYYY-MM-DD; the years 1753 to 47686.\n";

constexpr std::string_view kChartUsage =
    "Usage: velquora chart [--from DATE] [--days N] [--width W | --svg]\n"
    "                      NAME DATE [NAME DATE]\n"
    "\n"
    "Draws the cycles of one or two people, a row a day for N days (default 29)\n"
    "from DATE (default today), on an axis from -100% to +100%: P E I are the\n"
    "physical, emotional and intellectual cycles of the first person, p e i those\n"
    "of the second, * two in one cell. W is the width of a row, 40 to 200\n"
    "(default 80). --svg draws the chart as an SVG picture instead: the curves,\n"
    "the second person's dashed, the dates along the bottom and a legend.\n"
    "Dates are read as the dialog reads them (mm/dd/yy) or as YYYY-MM-DD.\n";

// The rounding down in the critical rule matters for odd lengths: with a length of 23 the curve
// crosses zero again at 11.5 days, and day 11 is the one marked.
constexpr std::string_view kCyclesUsage =
    "Usage: velquora cycles [--from DATE] [--days N] [--json | --csv] NAME DATE\n"
    "\n"
    "Prints one person's cycles day by day, a line a day for N days (default 29)\n"
    "from DATE (default today, the local date; not before the date of birth):\n"
    "the day as YYYY-MM-DD, the days alive on it (0 on the birth day), the\n"
    "physical, emotional and intellectual values as whole percentages of\n"
    "100 sin(2 pi days / length), -100 to 100, and the cycles critical that day\n"
    "(their curve crosses zero: days alive mod length is 0 or length/2 rounded\n"
    "down), divided by commas. Tab-separated; --csv: CSV (RFC 4180); --json:\n"
    "JSON Lines with the fields date, days_alive, physical, emotional,\n"
    "intellectual and critical (a list). Dates are read as the dialog reads them\n"
    "(mm/dd/yy) or as YYYY-MM-DD.\n";

// Puts the command's name before the error, so that a refusal from chart reads "chart: ..." and
// the user sees which command's rules applied.
int CommandUsageError(std::string_view command, std::string_view error) {
  std::string message(command);
  message += ": ";
  message += error;
  return UsageError(message);
}

// Help goes through ScriptOutput like any result, so the status is whatever Finish makes of
// kExitOk once the text is written.
int Help(std::string_view usage) {
  ScriptOutput output;
  output.text() = usage;
  return output.Finish(kExitOk);
}

// A command's words read against its options: a usage error or the help
// said, or else the command run as they ask.
template <typename Command>
int RunParsed(std::string_view name, const std::vector<std::string_view>& words,
              std::span<const OptionEntry> options,
              Result<Parsed<Command>> (*parse)(const OptionWords&), std::string_view usage,
              int (*run)(const Command&)) {
  // Command ties parse and run together: both must name the same struct, or the template does not
  // compile. The refusal is tested first because help and command exist only in a parsed result.
  const auto parsed = ReadCommand(words, options, parse);
  if (!parsed) return CommandUsageError(name, parsed.refusal().text);
  if (parsed->help) return Help(usage);
  return run(parsed->command);
}

int RunBatch(const CompareCommand& command) {
  BatchRequest request;
  // --json wins over --csv for the output alone; csv_input below still follows --csv. With both
  // given, CSV is read and JSON Lines are written; with neither, tabs are used both ways.
  request.format = command.json  ? BatchFormat::kJsonLines
                   : command.csv ? BatchFormat::kCsv
                                 : BatchFormat::kTabSeparated;
  request.csv_input = command.csv;
  request.header = command.header;
  // In a batch the operands are file names, not the names and dates that RunCompare takes from the
  // same field.
  request.files = command.operands;
  return RefusingOutOfMemory("comparing the batch", [&] { return RunBatchCompare(request); });
}

int RunCompare(const CompareCommand& command) {
  if (command.batch) return RunBatch(command);
  return RefusingOutOfMemory("comparing", [&] {
    PairReport report;
    const std::vector<std::string_view>& pair = command.operands;
    // The four operands are indexed without a check, so ParseCompare has to refuse a command
    // without --batch that has fewer. Their order is name, date, name, date.
    if (const MaybeRefusal why = report.Compare({pair[0], pair[1], pair[2], pair[3]})) {
      return Refused(why->text);
    }
    ScriptOutput output;
    if (command.json) {
      // The JSON object gets its line end here, while the printer's text below is sent exactly as
      // the report gives it.
      report.AppendJson(output.text());
      output.text() += '\n';
    } else {
      output.text() = report.PrinterText();
    }
    return output.Finish(kExitOk);
  });
}

// The local date, as the clock and TZ give it.
CalendarDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_mon counts from 0 and tm_year from 1900: 5 January 2025 arrives as 0, 5, 125 and leaves as
  // 1, 5, 2025.
  return {local.tm_mon + 1, local.tm_mday, local.tm_year + 1900};
}

int RunSvgChart(const ChartPlan& plan) {
  ScriptOutput output;
  // The drawing appends to the output's text and can flush it through the callback as it goes, so
  // the whole picture need not be held in memory. The callback refers to output, which has to
  // outlive the call.
  DrawSvgChart(plan.chart.people(), plan.first_day, plan.days, output.text(),
               [&output] { return output.FlushIfFull(); });
  return output.Finish(kExitOk);
}

int RunTextChart(const ChartPlan& plan) {
  ScriptOutput output;
  for (const std::string& line : plan.chart.Heading()) {
    output.text() += line;
    output.text() += '\n';
  }
  // Rows in runs that fill about a piece of output, written as they fill.
  constexpr int kRowsAtOnce = 256;
  // FlushIfFull is asked before each run, and a false ends the loop early; Finish still settles
  // the status.
  for (int day = 0; day < plan.days && output.FlushIfFull(); day += kRowsAtOnce) {
    // The last run is cut to the days left: 600 days are drawn as 256, 256 and 88 rows.
    plan.chart.AppendRows(output.text(), plan.first_day + day,
                          std::min(kRowsAtOnce, plan.days - day));
  }
  return output.Finish(kExitOk);
}

int RunChart(const ChartCommand& command) {
  return RefusingOutOfMemory(command.svg ? "drawing the SVG chart" : "drawing the chart", [&] {
    // The plan is made before any output exists, so a refused name or date leaves no half-drawn
    // chart behind. Today is handed in for a command that names no first day.
    const Result<ChartPlan> plan = PlanChart(command, Today());
    if (!plan) return Refused(plan.refusal().text);
    return command.svg ? RunSvgChart(*plan) : RunTextChart(*plan);
  });
}

int RunCycles(const CyclesCommand& command) {
  return RefusingOutOfMemory("working out the cycles", [&] {
    const Result<CyclesPlan> plan = PlanCycles(command, Today());
    if (!plan) return Refused(plan.refusal().text);
    ScriptOutput output;
    // The text is offered for flushing before each day's line, which keeps a long span from piling
    // up in memory; a false from FlushIfFull stops the remaining days from being worked out.
    for (int day = 0; day < plan->days && output.FlushIfFull(); ++day) {
      // Both arguments are day numbers on one count, so adding the loop's day to first_day moves
      // across month and year ends without calendar arithmetic.
      AppendCycleDay(output.text(), CycleDayOf(plan->birth_day_number, plan->first_day + day),
                     command.format);
      output.text() += '\n';
    }
    return output.Finish(kExitOk);
  });
}

}  // namespace

// Only an exact match of the first word counts: an option placed before the command's name makes
// this false. A command added here also needs its own branch in RunScriptingCommand, where an
// unmatched word is run as chart.
bool IsScriptingCommand(int argc, char** argv) {
  if (argc < 2 || argv == nullptr || argv[1] == nullptr) return false;
  const std::string_view first = argv[1];
  return first == "compare" || first == "chart" || first == "cycles";
}

int RunScriptingCommand(int argc, char** argv) {
  // Skips the program's name and the command's, which needs argc to be at least 2; at exactly 2
  // the list is empty. The views point into argv, so its strings must stay unchanged while the
  // command runs.
  const std::vector<std::string_view> words(argv + 2, argv + argc);
  try {
    const std::string_view command = argv[1];
    if (command == "compare") {
      return RunParsed(command, words, kCompareOptions, ParseCompare, kCompareUsage, RunCompare);
    }
    if (command == "cycles") {
      return RunParsed(command, words, kCyclesOptions, ParseCycles, kCyclesUsage, RunCycles);
    }
    // No comparison is needed here, as chart is the only name left of those IsScriptingCommand
    // accepts.
    return RunParsed(command, words, kChartOptions, ParseChart, kChartUsage, RunChart);
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so this handler has to stand before the general one
    // to be reached.
    return OutOfMemory("reading the command line");
  } catch (const std::exception& failure) {
    // The value Refused returns is dropped on purpose: an unexpected exception ends with
    // kExitInternal, not with the status of refused input.
    Refused(std::string("internal error: ") + failure.what());
    return kExitInternal;
  }
}

}  // namespace velquora
