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
    Result<int> number = 0;
    switch (static_cast<ChartOption>(option.id)) {
      case ChartOption::kFrom: command.from = option.value; break;
      case ChartOption::kDays:
        number = WholeOptionValue("days", option.value, 1, kMostDays);
        if (number) command.days = *number;
        break;
      case ChartOption::kWidth:
        number =
            WholeOptionValue("width", option.value, CycleChart::kMinWidth, CycleChart::kMaxWidth);
        if (number) command.width = *number;
        break;
      case ChartOption::kSvg: command.svg = true; break;
      case ChartOption::kHtml: command.html = true; break;
    }
    if (!number) return number.refusal();
  }
  if (command.svg && command.html)
    return Refusal{"options '--svg' and '--html' exclude each other"};
  command.operands = words.operands;
  if (MaybeRefusal refused =
          CheckOperandCount(command.operands, {2, 4}, "NAME DATE or NAME1 DATE1 NAME2 DATE2")) {
    return *refused;
  }
  return command;
}

Result<ChartPlan> PlanChart(const ChartCommand& command, const CivilDate& today) {
  std::vector<ChartPerson> people;
  for (std::size_t at = 0; at + 1 < command.operands.size(); at += 2) {
    const int number = static_cast<int>(at / 2 + 1);
    Result<std::string> name = TakeName(number, command.operands[at]);
    if (!name) return name.refusal();
    const Result<std::int64_t> birth =
        CountGiven("date of birth " + std::to_string(number), command.operands[at + 1]);
    if (!birth) return birth.refusal();
    people.push_back({std::move(*name), *birth});
  }
  const Result<std::int64_t> first_day = FirstDay(command.from, command.days, today);
  if (!first_day) return first_day.refusal();
  const std::int64_t last_day = *first_day + std::max(command.days, 1) - 1;
  return ChartPlan{CycleChart(std::move(people), *first_day, command.width, last_day), *first_day,
                   command.days};
}

int RunChart(const ChartCommand& command, CommandIo& io) {
  const CivilDate today = io.Today();
  const Result<ChartPlan> plan = PlanChart(command, today);
  if (!plan) return io.Refuse(plan.refusal());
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
