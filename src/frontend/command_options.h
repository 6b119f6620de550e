// A command's options as a table, and its words read against that table:
// the options given, in order and with their values, and the operands. The
// platform reads the words (the GNU way); each command interprets what was
// found, so that every command takes its options in the same forms and is
// refused in the same words.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquora {

enum class OptionValue : std::uint8_t { kNone, kRequired };

struct OptionSpec {
  int id = 0;             // the command's own name for it
  std::string_view name;  // the long form, without "--": may be abbreviated
  char letter = 0;        // the short form, or 0 for none
  OptionValue value = OptionValue::kNone;
  // Answers at once (help, version): the words after it are not read, as a
  // GNU program prints its help whatever follows --help.
  bool answers = false;
};

struct OptionUse {
  int id = 0;
  std::string_view value;  // for an option that takes one
};

// Views into the words that were read.
struct OptionWords {
  std::vector<OptionUse> options;  // in the order given
  std::vector<std::string_view> operands;
  // The option that answers at once, when one was given (the last read).
  std::optional<int> answer;
};

// A word from the command line as a message shows it: control bytes (C0,
// DEL, and C1 as UTF-8 writes them) as \xNN, so that a word never acts on
// the terminal or the log that shows it.
inline std::string ShownWord(std::string_view word) {
  std::string shown;
  for (std::size_t at = 0; at < word.size(); ++at) {
    const auto byte = static_cast<unsigned char>(word[at]);
    const auto next = at + 1 < word.size() ? static_cast<unsigned char>(word[at + 1]) : 0U;
    const bool c1 = byte == 0xC2 && next >= 0x80 && next <= 0x9F;
    if (byte >= 0x20 && byte != 0x7F && !c1) {
      shown.push_back(word[at]);
      continue;
    }
    if (c1) ++at;
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", c1 ? next : byte);
    shown += escaped;
  }
  return shown;
}

}  // namespace velquora
