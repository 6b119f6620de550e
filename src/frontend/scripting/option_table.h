// A command's options as a table, and its words read against that table:
// the options given, in order and with their values, and the operands. The
// platform reads the words (the GNU way); each command interprets what was
// found, so that every command takes its options in the same forms and is
// refused in the same words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquora {

// What follows an option: nothing, one value (`--days 7`, `--days=7`), or
// two, the second always the next word (`--with NAME DATE`).
enum class OptionValue : std::uint8_t { kNone, kRequired, kTwo };

struct OptionEntry {
  std::string_view name;  // the long form, without "--": may be abbreviated
  int id = 0;             // the command's own name for it (OptionId of its enumerator)
  char letter = 0;        // the short form, or 0 for none
  OptionValue value = OptionValue::kNone;
  // Answers at once (help, version): the words after it are not read, as a
  // GNU program prints its help whatever follows --help.
  bool answers = false;
};

// The id of a command's option: each command names its options by an enum
// class of its own, which its reading switches over with no default, so
// that an option added to a table and not read is a compiler warning.
template <typename Option>
constexpr int OptionId(Option option) {
  return static_cast<int>(option);
}

// -h and --help, which every command answers with its help: first in every
// table, whatever follows it (as a GNU program answers --help).
inline constexpr int kHelpOptionId = -1;
inline constexpr OptionEntry kHelpOption = {
    .name = "help", .id = kHelpOptionId, .letter = 'h', .answers = true};

struct OptionUse {
  int id = 0;
  std::string_view value;   // for an option that takes one
  std::string_view second;  // for an option that takes two
};

// Views into the words that were read.
struct OptionWords {
  std::vector<OptionUse> options;  // in the order given
  std::vector<std::string_view> operands;
  // The option that answers at once, when one was given (the last read).
  std::optional<int> answer;
};

}  // namespace velquora
