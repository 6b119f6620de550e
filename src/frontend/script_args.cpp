/*
 * Turns the words after `compare` or `chart` into a command struct, or into a help flag or a
 * one-line error. Each parser hands its option table to Split, which separates operands from
 * options through SplitWords and TakeOption, then interprets the options it gets back and checks
 * the number of operands last. Names, dates and option values stay views into the caller's words,
 * so those must outlive the result. Dates are passed on as typed, while day counts and widths are
 * converted and range-checked here.
 */
#include "frontend/script_args.h"

#include <charconv>
#include <span>

namespace velquora {
namespace {

struct KnownOption {
  std::string_view name;  // "--json"
  bool takes_value;
};

struct Option {
  std::string_view name;
  std::string_view value;
};

// When `error` is set, reading stopped at the word at fault, so the operands and options hold only
// what came before it.
struct Words {
  std::vector<std::string_view> operands;
  std::vector<Option> options;
  bool help = false;
  std::string error;
};

// Matches the whole name, dashes included, so an abbreviation is not found. The pointer leads into
// the caller's table; null means an unknown option.
const KnownOption* FindOption(std::span<const KnownOption> known, std::string_view name) {
  for (const KnownOption& option : known) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// Takes the option at words[at] (and its value, which may be the next
// word); false with `error` set when it cannot.
bool TakeOption(const std::vector<std::string_view>& words, std::size_t& at,
                std::span<const KnownOption> known, Words& out) {
  const std::string_view word = words[at];
  const std::size_t equals = word.find('=');
  // Without an equals sign `equals` is npos and the name is the whole word; "--days=7" gives the
  // name "--days" and, further down, the value "7".
  const std::string_view name = word.substr(0, equals);
  const KnownOption* option = FindOption(known, name);
  if (option == nullptr) {
    out.error = "unrecognized option '" + std::string(word) + "'";
    return false;
  }
  if (!option->takes_value) {
    if (equals == std::string_view::npos) return out.options.push_back({name, ""}), true;
    out.error = "option '" + std::string(name) + "' doesn't allow an argument";
    return false;
  }
  // An empty value, as in "--from=", is accepted here and left to the command to judge.
  if (equals != std::string_view::npos) {
    return out.options.push_back({name, word.substr(equals + 1)}), true;
  }
  if (at + 1 >= words.size()) {
    out.error = "option '" + std::string(name) + "' requires an argument";
    return false;
  }
  // The next word becomes the value whatever it looks like, even with a leading dash. Advancing
  // `at`, which is the loop index of SplitWords, keeps that word from being read again as an
  // operand.
  out.options.push_back({name, words[++at]});
  return true;
}

Words SplitWords(const std::vector<std::string_view>& words, std::span<const KnownOption> known) {
  Words out;
  bool options_ended = false;
  for (std::size_t at = 0; at < words.size(); ++at) {
    const std::string_view word = words[at];
    // After "--" every word is an operand. The size test also makes an empty word and a lone "-"
    // operands.
    if (options_ended || word.size() < 2 || word.front() != '-') {
      out.operands.push_back(word);
    } else if (word == "--") {
      options_ended = true;
    } else if (word == "-h" || word == "--help") {
      out.help = true;
    } else if (!TakeOption(words, at, known, out)) {
      return out;
    }
  }
  return out;
}

// Splits the words; false when help or a usage error ends the parse.
template <typename Command>
bool Split(const std::vector<std::string_view>& words, std::span<const KnownOption> known,
           Parsed<Command>& parsed, Words& split) {
  split = SplitWords(words, known);
  parsed.help = split.help;
  parsed.error = std::move(split.error);
  return parsed.error.empty() && !parsed.help;
}

// A whole number from `low` to `high`, digits only.
std::optional<int> WholeNumberIn(std::string_view text, int low, int high) {
  int value = 0;
  // from_chars skips no blanks and reports overflow through `ec`. A number with text after it,
  // such as "29x", stops before the end of the word and is refused by the `end` comparison.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  const bool digits_only = !text.empty() && text.front() != '-' && text.front() != '+';
  if (ec != std::errc() || end != text.data() + text.size() || !digits_only) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::string Range(std::string_view option, int low, int high) {
  return "option '" + std::string(option) + "' takes a whole number from " + std::to_string(low) +
         " to " + std::to_string(high);
}

constexpr KnownOption kCompareOptions[] = {{"--json", false}, {"--batch", false}};
constexpr KnownOption kChartOptions[] = {{"--from", true}, {"--days", true}, {"--width", true}};
constexpr int kMaxDays = 100000;

}  // namespace

Parsed<CompareCommand> ParseCompare(const std::vector<std::string_view>& words) {
  Parsed<CompareCommand> parsed;
  Words split;
  if (!Split(words, kCompareOptions, parsed, split)) return parsed;
  // Only two options are in the table, so whatever is not --json must be --batch. Giving one twice
  // changes nothing.
  for (const Option& option : split.options) {
    (option.name == "--json" ? parsed.command.json : parsed.command.batch) = true;
  }
  parsed.command.operands = std::move(split.operands);
  // `expected` is also the index of the first operand too many: with five words and no --batch,
  // operands[4] is the one named in the message.
  const std::size_t expected = parsed.command.batch ? 0 : 4;
  if (parsed.command.operands.size() > expected) {
    parsed.error = "unexpected argument '" + std::string(parsed.command.operands[expected]) + "'" +
                   (parsed.command.batch ? " (--batch reads the pairs from standard input)" : "");
  } else if (parsed.command.operands.size() < expected) {
    parsed.error = "expected NAME1 DATE1 NAME2 DATE2, got " +
                   std::to_string(parsed.command.operands.size()) + " argument(s)";
  }
  return parsed;
}

Parsed<ChartCommand> ParseChart(const std::vector<std::string_view>& words) {
  Parsed<ChartCommand> parsed;
  Words split;
  if (!Split(words, kChartOptions, parsed, split)) return parsed;
  ChartCommand& command = parsed.command;
  // Options are applied in the order given, so the last of a repeated option wins.
  for (const Option& option : split.options) {
    if (option.name == "--from") {
      command.from = option.value;
      continue;
    }
    // With --from handled above, only --days and --width are left, and this flag picks both the
    // limits and the field that is set.
    const bool days = option.name == "--days";
    const int low = days ? 1 : CycleChart::kMinWidth;
    const int high = days ? kMaxDays : CycleChart::kMaxWidth;
    const std::optional<int> value = WholeNumberIn(option.value, low, high);
    if (!value) {
      parsed.error = Range(option.name, low, high) + ", not '" + std::string(option.value) + "'";
      return parsed;
    }
    (days ? command.days : command.width) = *value;
  }
  command.operands = std::move(split.operands);
  const std::size_t count = command.operands.size();
  if (count > 4) {
    // Five or more operands name the fifth; 0, 1 and 3 fall to the count message below, since
    // dates must pair up with names.
    parsed.error = "unexpected argument '" + std::string(command.operands[4]) + "'";
  } else if (count != 2 && count != 4) {
    parsed.error = "expected NAME DATE or NAME1 DATE1 NAME2 DATE2, got " + std::to_string(count) +
                   " argument(s)";
  }
  return parsed;
}

}  // namespace velquora
