/*
 * Answers for a single day from a name, a birth date and an optional '--on' date. ParseDay sorts
 * the words, PlanDay checks them and turns the dates into day numbers, and RunDay passes those to
 * AnswersOn and picks the JSON or text writer. Notes go out before the answers, and a refused plan
 * leaves no answer written.
 */
#include "frontend/scripting/day_command.h"

#include <utility>

#include "frontend/console/cp437.h"
#include "frontend/console/program_exit.h"
#include "frontend/scripting/command_words.h"
#include "frontend/scripting/day_answers.h"
#include "frontend/scripting/script_text.h"

namespace velquora {

Result<DayCommand> ParseDay(const OptionWords& words) {
  DayCommand command;
  for (const OptionUse& option : words.options) {
    switch (static_cast<DayOption>(option.id)) {
      case DayOption::kOn: command.on = option.value; break;
      case DayOption::kJson: command.json = true; break;
    }
  }
  if (MaybeRefusal refused = CheckOperandCount(words.operands, {2}, "NAME DATE")) return *refused;
  command.name = words.operands[0];
  command.date = words.operands[1];
  return command;
}

Result<DayPlan> PlanDay(const DayCommand& command, const CivilDate& today) {
  // Not const, so that the name can be moved into the plan once both dates have passed.
  Result<std::string> name = TakeName(1, command.name);
  if (!name) return name.refusal();
  const Result<GivenDay> birth = CountGiven("date of birth", command.date);
  if (!birth) return birth.refusal();
  // The dates ahead may pass the calendar's last day: only the day itself
  // is counted.
  const Result<GivenDay> day =
      command.on ? DayGiven("--on date", *command.on, today) : FirstDay(std::nullopt, 1, today);
  if (!day) return day.refusal();
  // AnswersOn relies on this: days alive below 0 would give negative remainders, which are no
  // places in a period.
  if (MaybeRefusal refused = CheckNotBeforeBirth(*day, *birth, "the date of birth")) {
    return *refused;
  }
  DayPlan plan{std::move(*name), birth->day_number, day->day_number, {}};
  for (const GivenDay* given : {&*birth, &*day})
    if (!given->note.empty()) plan.notes.push_back(given->note);
  return plan;
}

int RunDay(const DayCommand& command, CommandIo& io) {
  const Result<DayPlan> plan = PlanDay(command, io.Today());
  if (!plan) return io.Refuse(plan.refusal());
  for (const std::string& note : plan->notes)
    io.Note(note);
  const DayAnswers answers = AnswersOn(plan->birth_day_number, plan->day_number);
  if (command.json) {
    // The name as compare's JSON gives it: the printer's characters.
    std::string name;
    AppendPrinterUtf8(name, plan->name);
    AppendDayJson(io.out(), name, answers);
    // AppendDayJson leaves its line open, while AppendDayText ends each of its own.
    io.out() += '\n';
  } else {
    AppendDayText(io.out(), Cp437ToUtf8(plan->name), plan->birth_day_number, answers);
  }
  return io.Finish(kExitOk);
}

}  // namespace velquora
