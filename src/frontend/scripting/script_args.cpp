#include "frontend/scripting/script_args.h"

#include <charconv>
#include <string>

namespace velquora {
namespace {

constexpr int kUsageStatus = 2;
constexpr int kMaxDays = 100000;

Refusal Usage(std::string text) {
  return Refusal{std::move(text), kUsageStatus};
}

// A whole number from `low` to `high`, digits only.
std::optional<int> WholeNumberIn(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  const bool digits_only = !text.empty() && text.front() != '-' && text.front() != '+';
  if (ec != std::errc() || end != text.data() + text.size() || !digits_only) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<Refusal> TakeNumber(std::string_view option, std::string_view text, int low, int high,
                                  int& number) {
  if (const std::optional<int> value = WholeNumberIn(text, low, high)) {
    number = *value;
    return std::nullopt;
  }
  return Usage("option '--" + std::string(option) + "' takes a whole number from " +
               std::to_string(low) + " to " + std::to_string(high) + ", not '" + ShownWord(text) +
               "'");
}

}  // namespace

Result<Parsed<CompareCommand>> ParseCompare(const OptionWords& words) {
  Parsed<CompareCommand> parsed;
  if (words.answer == kOptionHelp) return parsed.help = true, parsed;
  CompareCommand& command = parsed.command;
  for (const OptionUse& option : words.options) {
    switch (option.id) {
      case kOptionJson: command.json = true; break;
      case kOptionBatch: command.batch = true; break;
      case kOptionCsv: command.csv = true; break;
      default: command.header = true; break;
    }
  }
  command.operands = words.operands;
  if (command.batch) return parsed;  // the files to read
  if (command.csv || command.header) {
    return Usage(std::string("option '--") + (command.csv ? "csv" : "header") +
                 "' goes with '--batch'");
  }
  if (command.operands.size() > 4) {
    return Usage("unexpected argument '" + ShownWord(command.operands[4]) + "'");
  }
  if (command.operands.size() < 4) {
    return Usage("expected NAME1 DATE1 NAME2 DATE2, got " +
                 std::to_string(command.operands.size()) + " argument(s)");
  }
  return parsed;
}

Result<Parsed<ChartCommand>> ParseChart(const OptionWords& words) {
  Parsed<ChartCommand> parsed;
  if (words.answer == kOptionHelp) return parsed.help = true, parsed;
  ChartCommand& command = parsed.command;
  for (const OptionUse& option : words.options) {
    MaybeRefusal refused;
    if (option.id == kOptionFrom) {
      command.from = option.value;
    } else if (option.id == kOptionSvg) {
      command.svg = true;
    } else if (option.id == kOptionDays) {
      refused = TakeNumber("days", option.value, 1, kMaxDays, command.days);
    } else {
      refused = TakeNumber("width", option.value, CycleChart::kMinWidth, CycleChart::kMaxWidth,
                           command.width);
    }
    if (refused) return *refused;
  }
  command.operands = words.operands;
  const std::size_t count = command.operands.size();
  if (count > 4) return Usage("unexpected argument '" + ShownWord(command.operands[4]) + "'");
  if (count != 2 && count != 4) {
    return Usage("expected NAME DATE or NAME1 DATE1 NAME2 DATE2, got " + std::to_string(count) +
                 " argument(s)");
  }
  return parsed;
}

Result<Parsed<CyclesCommand>> ParseCycles(const OptionWords& words) {
  Parsed<CyclesCommand> parsed;
  if (words.answer == kOptionHelp) return parsed.help = true, parsed;
  CyclesCommand& command = parsed.command;
  for (const OptionUse& option : words.options) {
    if (option.id == kOptionFrom) {
      command.from = option.value;
    } else if (option.id == kOptionDays) {
      if (MaybeRefusal refused = TakeNumber("days", option.value, 1, kMaxDays, command.days))
        return *refused;
    } else {
      const CyclesFormat format =
          option.id == kOptionJson ? CyclesFormat::kJsonLines : CyclesFormat::kCsv;
      if (command.format != CyclesFormat::kTabSeparated && command.format != format) {
        return Usage("options '--json' and '--csv' exclude each other");
      }
      command.format = format;
    }
  }
  const std::vector<std::string_view>& operands = words.operands;
  if (operands.size() > 2) return Usage("unexpected argument '" + ShownWord(operands[2]) + "'");
  if (operands.size() < 2) {
    return Usage("expected NAME DATE, got " + std::to_string(operands.size()) + " argument(s)");
  }
  command.name = operands[0];
  command.date = operands[1];
  return parsed;
}

}  // namespace velquora
