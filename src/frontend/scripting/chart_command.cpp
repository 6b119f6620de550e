/*
 * Takes a chart request from option words to written output in three stages: checking the words,
 * reading names and dates into a plan, and writing the plan as text or as a picture. Nothing is
 * written until a whole plan exists, and a refusal in the first two stages travels back as a
 * Result, which RunChart reports for the planning stage. When neither --days nor a picture is
 * asked for and the output has terminal rows, planning may run twice, because the heading's height
 * is known only from a finished chart.
 */
#include "frontend/scripting/chart_command.h"

#include <algorithm>
#include <string>
#include <utility>

#include "frontend/console/program_exit.h"
#include "frontend/scripting/command_words.h"
#include "frontend/scripting/html_chart.h"
#include "frontend/scripting/script_text.h"
#include "frontend/scripting/svg_chart.h"

namespace velquora {

Result<ChartCommand> ParseChart(const OptionWords& words) {
  ChartCommand command;
  for (const OptionUse& option : words.options) {
    // Starts as a value, so that options taking no number pass the check after the switch; a
    // refusal from --days or --width is returned there.
    Result<int> number = 0;
    switch (static_cast<ChartOption>(option.id)) {
      case ChartOption::kFrom: command.from = option.value; break;
      case ChartOption::kDays:
        number = WholeOptionValue("days", option.value, 1, kMostDays);
        if (number) command.days = *number;
        // Tells a typed --days 29 from the default 29, which PlanForOutput may replace.
        command.days_given = true;
        break;
      case ChartOption::kWidth:
        number =
            WholeOptionValue("width", option.value, CycleChart::kMinWidth, CycleChart::kMaxWidth);
        if (number) command.width = *number;
        command.width_given = true;
        break;
      case ChartOption::kSvg: command.svg = true; break;
      case ChartOption::kHtml: command.html = true; break;
    }
    if (!number) return number.refusal();
  }
  if (command.svg && command.html)
    return Refusal{"options '--svg' and '--html' exclude each other"};
  // A picture's width follows its days: a width it would not use is refused.
  if ((command.svg || command.html) && command.width_given) {
    return Refusal{std::string("options '--width' and '--") + (command.svg ? "svg" : "html") +
                   "' exclude each other: the width is the text chart's"};
  }
  command.operands = words.operands;
  // PlanChart walks the operands in pairs and would silently drop an odd last one.
  if (MaybeRefusal refused =
          CheckOperandCount(command.operands, {2, 4}, "NAME DATE or NAME1 DATE1 NAME2 DATE2")) {
    return *refused;
  }
  return command;
}

Result<ChartPlan> PlanChart(const ChartCommand& command, const CivilDate& today) {
  std::vector<ChartPerson> people;
  std::vector<GivenDay> births;
  std::vector<std::string> notes;
  for (std::size_t at = 0; at + 1 < command.operands.size(); at += 2) {
    // Operand 0 gives person 1, operand 2 gives person 2.
    const int number = static_cast<int>(at / 2 + 1);
    Result<std::string> name = TakeName(number, command.operands[at]);
    if (!name) return name.refusal();
    const Result<GivenDay> birth =
        CountGiven("date of birth " + std::to_string(number), command.operands[at + 1]);
    if (!birth) return birth.refusal();
    if (!birth->note.empty()) notes.push_back(birth->note);
    people.push_back({std::move(*name), birth->day_number});
    // Kept beside people, index for index, because the check against the first day needs the whole
    // GivenDay and not just its number.
    births.push_back(*birth);
  }
  const Result<GivenDay> first_day = FirstDay(command.from, command.days, today);
  if (!first_day) return first_day.refusal();
  if (!first_day->note.empty()) notes.push_back(first_day->note);
  for (std::size_t k = 0; k < people.size(); ++k) {
    const std::string whose =
        people.size() == 1 ? "the date of birth" : "date of birth " + std::to_string(k + 1);
    if (MaybeRefusal refused = CheckNotBeforeBirth(*first_day, births[k], whose)) {
      return *refused;
    }
  }
  const std::int64_t first = first_day->day_number;
  // The last day is inclusive: first day 100 with 29 days ends at 128. people is moved from here,
  // so the loop over it has to come before.
  return ChartPlan{CycleChart(std::move(people), first, command.width, first + command.days - 1),
                   first, command.days, std::move(notes)};
}

int DaysFittingRows(int rows, std::size_t heading_lines, std::size_t footing_lines) {
  // Signed arithmetic: 5 rows less 6 heading lines and the prompt give -2, which the minimum
  // raises to 7 days.
  const int fit = rows - static_cast<int>(heading_lines) - 1;
  if (fit <= CycleChart::kRowsWithoutFooting) return std::max(kFewestFittedDays, fit);
  // With a footing, at least the most days that have none.
  return std::max(CycleChart::kRowsWithoutFooting, fit - static_cast<int>(footing_lines));
}

namespace {

// The plan of the days asked for, or by default of those that fit the
// terminal standard output is: the heading's lines are known once planned.
Result<ChartPlan> PlanForOutput(const ChartCommand& command, const CivilDate& today,
                                CommandIo& io) {
  Result<ChartPlan> plan = PlanChart(command, today);
  if (!plan || command.days_given || command.svg || command.html) return plan;
  const std::optional<int> rows = io.TerminalRows();
  if (!rows) return plan;
  ChartCommand fitted = command;
  // The footing is measured at the smallest day count that has one.
  fitted.days = DaysFittingRows(*rows, plan->chart.Heading().size(),
                                plan->chart.Footing(CycleChart::kRowsWithoutFooting + 1).size());
  if (fitted.days == plan->days) return plan;
  // Planned anew, since both the first day's check and the chart's end depend on the day count.
  return PlanChart(fitted, today);
}

}  // namespace

int RunChart(const ChartCommand& command, CommandIo& io) {
  // Read once, so that the plan and the picture agree on today even if midnight passes between
  // them.
  const CivilDate today = io.Today();
  const Result<ChartPlan> plan = PlanForOutput(command, today, io);
  if (!plan) return io.Refuse(plan.refusal());
  for (const std::string& note : plan->notes)
    io.Note(note);
  if (command.svg || command.html) {
    const ChartSpan span{plan->chart.people(), plan->first_day, plan->days, CivilDayNumber(today)};
    if (command.html) {
      WriteHtmlChart(span, io);
    } else {
      WriteSvgChart(span, SvgForm::kFile, io);
    }
    return io.Finish(kExitOk);
  }
  for (const std::string& line : plan->chart.Heading()) {
    io.out() += line;
    io.out() += '\n';
  }
  // Rows in runs that fill about a piece of output, written as they fill.
  constexpr int kRowsAtOnce = 256;
  // 600 days go out as runs of 256, 256 and 88 rows; a false from FlushIfFull ends the rows early.
  for (int day = 0; day < plan->days && io.FlushIfFull(); day += kRowsAtOnce) {
    plan->chart.AppendRows(io.out(), plan->first_day + day,
                           std::min(kRowsAtOnce, plan->days - day));
  }
  for (const std::string& line : plan->chart.Footing(plan->days)) {
    io.out() += line;
    io.out() += '\n';
  }
  return io.Finish(kExitOk);
}

}  // namespace velquora
