/*
 * Turns words already matched against an option table into a compare, chart or cycles command.
 * Each public function hands its own taker to ParseWith, which answers a call for help first and
 * otherwise lets the taker apply the options in order and then check the operands. The first
 * refusal ends the parse. Names, dates and file names are kept as views of the words, unread, so
 * the text behind them must outlive the command.
 */
#include "frontend/scripting/script_args.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <iterator>
#include <string>

#include "common/shown_text.h"

namespace velquora {
namespace {

constexpr int kMaxDays = 100000;

// A whole number from `low` to `high`, digits only.
std::optional<int> WholeNumberIn(std::string_view text, int low, int high) {
  // from_chars takes a leading minus, hence the test of the first character; "12a" fails because
  // `end` stops at the a, and a number too large for int fails through `ec`. Leading zeros pass:
  // "007" is 7.
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  const bool digits_only = !text.empty() && text.front() != '-' && text.front() != '+';
  if (ec != std::errc() || end != text.data() + text.size() || !digits_only) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Gives nothing on success; on a refusal `number` keeps the value it had.
std::optional<Refusal> TakeNumber(std::string_view option, std::string_view text, int low, int high,
                                  int& number) {
  if (const std::optional<int> value = WholeNumberIn(text, low, high)) {
    number = *value;
    return std::nullopt;
  }
  return UsageRefusal("option '--" + std::string(option) + "' takes a whole number from " +
                      std::to_string(low) + " to " + std::to_string(high) + ", not " +
                      QuotedText(text));
}

// --from and --days, which the chart and the cycles take alike.
template <typename Command>
MaybeRefusal TakeFromOrDays(const OptionUse& option, Command& command) {
  // Whatever is not --from is read as --days, so callers must pick out their own options first.
  // Given twice, the later value stands.
  if (option.id == kOptionFrom) {
    command.from = option.value;
    return std::nullopt;
  }
  return TakeNumber("days", option.value, 1, kMaxDays, command.days);
}

// A usage error unless the operands are as many as one of `counts` allows
// (the largest last); `expected` names them.
MaybeRefusal CheckOperandCount(const std::vector<std::string_view>& operands,
                               std::initializer_list<std::size_t> counts,
                               std::string_view expected) {
  // Needs at least one count. With {2, 4}, five operands are refused by naming the fifth, while
  // three get the "expected" message.
  const std::size_t most = *std::prev(counts.end());
  if (operands.size() > most) {
    return UsageRefusal("unexpected argument " + QuotedText(operands[most]));
  }
  if (std::ranges::find(counts, operands.size()) == counts.end()) {
    return UsageRefusal("expected " + std::string(expected) + ", got " +
                        std::to_string(operands.size()) + " argument(s)");
  }
  return std::nullopt;
}

// The default case stands for --header, so a new entry in kCompareOptions needs a case of its own
// or it would set `header`. Help does not get this far, as ParseWith answers it first.
MaybeRefusal TakeCompareWords(const OptionWords& words, CompareCommand& command) {
  for (const OptionUse& option : words.options) {
    switch (option.id) {
      case kOptionJson: command.json = true; break;
      case kOptionBatch: command.batch = true; break;
      case kOptionCsv: command.csv = true; break;
      default: command.header = true; break;
    }
  }
  command.operands = words.operands;
  // In a batch the operands may be any number, none included, so the count check below is skipped
  // and only an empty name is refused.
  if (command.batch) {  // the files to read
    const auto empty = std::ranges::find(command.operands, std::string_view());
    if (empty != command.operands.end()) return UsageRefusal("empty file name ''");
    return std::nullopt;
  }
  // With both options given and no --batch, the message names --csv.
  if (command.csv || command.header) {
    return UsageRefusal(std::string("option '--") + (command.csv ? "csv" : "header") +
                        "' goes with '--batch'");
  }
  return CheckOperandCount(command.operands, {4}, "NAME1 DATE1 NAME2 DATE2");
}

// Takes --svg and --width itself and leaves the rest to TakeFromOrDays. Two operands are one
// person, four a pair.
MaybeRefusal TakeChartWords(const OptionWords& words, ChartCommand& command) {
  for (const OptionUse& option : words.options) {
    MaybeRefusal refused;
    if (option.id == kOptionSvg) {
      command.svg = true;
    } else if (option.id == kOptionWidth) {
      refused = TakeNumber("width", option.value, CycleChart::kMinWidth, CycleChart::kMaxWidth,
                           command.width);
    } else {
      refused = TakeFromOrDays(option, command);
    }
    if (refused) return refused;
  }
  command.operands = words.operands;
  return CheckOperandCount(command.operands, {2, 4}, "NAME DATE or NAME1 DATE1 NAME2 DATE2");
}

MaybeRefusal TakeCyclesWords(const OptionWords& words, CyclesCommand& command) {
  for (const OptionUse& option : words.options) {
    if (option.id != kOptionJson && option.id != kOptionCsv) {
      if (MaybeRefusal refused = TakeFromOrDays(option, command)) return refused;
      continue;
    }
    const CyclesFormat format =
        option.id == kOptionJson ? CyclesFormat::kJsonLines : CyclesFormat::kCsv;
    // kTabSeparated here means that no format has been chosen yet, so --json twice passes, but
    // --json and --csv together are refused in either order.
    if (command.format != CyclesFormat::kTabSeparated && command.format != format) {
      return UsageRefusal("options '--json' and '--csv' exclude each other");
    }
    command.format = format;
  }
  // The count must be checked before the two operands are indexed below.
  if (MaybeRefusal refused = CheckOperandCount(words.operands, {2}, "NAME DATE")) return refused;
  command.name = words.operands[0];
  command.date = words.operands[1];
  return std::nullopt;
}

// The help when it is asked for, or else the command as its words give it.
template <typename Command>
Result<Parsed<Command>> ParseWith(const OptionWords& words,
                                  MaybeRefusal (*take)(const OptionWords&, Command&)) {
  Parsed<Command> parsed;
  // Help wins over errors the taker would find, such as a wrong operand count. The command then
  // holds only its defaults, so callers must look at `help` before using it.
  if (words.answer == kOptionHelp) return parsed.help = true, parsed;
  if (MaybeRefusal refused = take(words, parsed.command)) return *refused;
  return parsed;
}

}  // namespace

Result<Parsed<CompareCommand>> ParseCompare(const OptionWords& words) {
  return ParseWith(words, TakeCompareWords);
}

Result<Parsed<ChartCommand>> ParseChart(const OptionWords& words) {
  return ParseWith(words, TakeChartWords);
}

Result<Parsed<CyclesCommand>> ParseCycles(const OptionWords& words) {
  return ParseWith(words, TakeCyclesWords);
}

}  // namespace velquora
