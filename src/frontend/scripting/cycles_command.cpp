/*
 * Takes the words of the command through three steps to one output line a day. ParseCycles weighs
 * the options and operands against each other, PlanCycles turns the dates into day numbers and
 * collects notes, and RunCycles, which calls PlanCycles itself, writes the notes, the header and
 * the days. A refusal in parsing or planning comes before any line is written. The command holds
 * views, so the text behind the words must outlive it.
 */
#include "frontend/scripting/cycles_command.h"

#include <string>

#include "frontend/console/program_exit.h"
#include "frontend/scripting/command_words.h"
#include "frontend/scripting/script_text.h"

namespace velquora {
namespace {

constexpr std::size_t kCycleLinesBlock = std::size_t{16} * 1024;

}  // namespace

Result<CyclesCommand> ParseCycles(const OptionWords& words) {
  CyclesCommand command;
  // The output's form, when an option gives one: JSON and CSV exclude each
  // other, and either may be repeated.
  auto take_format = [&command](CyclesFormat format) -> MaybeRefusal {
    // Tab-separated also stands for no form chosen yet: '--json --json' passes, while '--csv'
    // after '--json' finds kJsonLines set and is refused.
    if (command.format != CyclesFormat::kTabSeparated && command.format != format) {
      return Refusal{"options '--json' and '--csv' exclude each other"};
    }
    command.format = format;
    return std::nullopt;
  };
  for (const OptionUse& option : words.options) {
    MaybeRefusal refused;
    switch (static_cast<CyclesOption>(option.id)) {
      case CyclesOption::kFrom: command.from = option.value; break;
      case CyclesOption::kDays: {
        const Result<int> days = WholeOptionValue("days", option.value, 1, kMostDays);
        if (days) command.days = *days;
        refused = days.refused();
        break;
      }
      case CyclesOption::kJson: refused = take_format(CyclesFormat::kJsonLines); break;
      case CyclesOption::kCsv: refused = take_format(CyclesFormat::kCsv); break;
      case CyclesOption::kHeader: command.header = true; break;
    }
    if (refused) return *refused;
  }
  // Checked after the loop, so that '--header' is refused with '--json' whichever came first.
  if (command.header && command.format == CyclesFormat::kJsonLines) {
    return Refusal{"option '--header' goes with tab-separated or CSV lines, not '--json'"};
  }
  if (MaybeRefusal refused = CheckOperandCount(words.operands, {2}, "NAME DATE")) return *refused;
  command.name = words.operands[0];
  command.date = words.operands[1];
  return command;
}

Result<CyclesPlan> PlanCycles(const CyclesCommand& command, const CivilDate& today) {
  // The name is only checked: neither the plan nor the lines carry it.
  if (Result<std::string> name = TakeName(1, command.name); !name) return name.refusal();
  const Result<GivenDay> birth = CountGiven("date of birth", command.date);
  if (!birth) return birth.refusal();
  const Result<GivenDay> first_day = FirstDay(command.from, command.days, today);
  if (!first_day) return first_day.refusal();
  if (MaybeRefusal refused = CheckNotBeforeBirth(*first_day, *birth, "the date of birth")) {
    return *refused;
  }
  CyclesPlan plan{birth->day_number, first_day->day_number, command.days, {}};
  for (const GivenDay* given : {&*birth, &*first_day})
    if (!given->note.empty()) plan.notes.push_back(given->note);
  return plan;
}

int RunCycles(const CyclesCommand& command, CommandIo& io) {
  const Result<CyclesPlan> plan = PlanCycles(command, io.Today());
  if (!plan) return io.Refuse(plan.refusal());
  for (const std::string& note : plan->notes)
    io.Note(note);
  if (command.header) {
    io.out() += command.format == CyclesFormat::kCsv
                    ? "date,days_alive,physical,emotional,intellectual,critical\n"
                    : "date\tdays_alive\tphysical\temotional\tintellectual\tcritical\n";
  }
  // Lines gathered in a block and appended a block at a time, each day's
  // date the day after the one before's.
  char block[kCycleLinesBlock];
  std::size_t used = 0;
  CivilDate date = CivilDateOf(plan->first_day);
  for (int day = 0; day < plan->days; ++day, date = NextDay(date)) {
    // WriteCycleDay is not told how much room is left, so a longest line and its line feed must
    // fit beforehand. Since `used` is zeroed before a failed flush ends the loop, the last append
    // has nothing to repeat.
    if (sizeof block - used < kMostCycleDayBytes + 1) {
      io.out().append(block, used);
      used = 0;
      if (!io.FlushIfFull()) break;
    }
    const CycleDay values = CycleDayOf(plan->birth_day_number, plan->first_day + day);
    char* const end = WriteCycleDay(block + used, values, date, command.format);
    *end = '\n';
    // `end` is where the line feed went, so the count takes in one more.
    used = static_cast<std::size_t>(end + 1 - block);
  }
  io.out().append(block, used);
  return io.Finish(kExitOk);
}

}  // namespace velquora
