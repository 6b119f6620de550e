#include "platform/terminfo.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

// Last: term.h defines a macro for every capability name (lines, columns,
// tab, bell...).
#include <term.h>

namespace velquora {
namespace {

constexpr std::string_view kConsoleDefaultCursor = "\x1b[?0c";

// The keys whose capabilities are named by a stem: alone the key with Shift
// (kLFT), with a digit the key with xterm's modifier parameter (kLFT5:
// 5 = 1 + Ctrl). kUP and kDN are ncurses' extended names.
struct ModifiedStem {
  std::string_view stem;
  PadKey key;
};
constexpr ModifiedStem kModifiedStems[] = {
    {"kUP", PadKey::kUp},    {"kDN", PadKey::kDown},  {"kRIT", PadKey::kRight},
    {"kLFT", PadKey::kLeft}, {"kHOM", PadKey::kHome}, {"kEND", PadKey::kEnd},
    {"kPRV", PadKey::kPgUp}, {"kNXT", PadKey::kPgDn}, {"kIC", PadKey::kIns},
    {"kDC", PadKey::kDel},
};

struct NamedKey {
  std::string_view capability;
  KeyMeaning meaning;
};
constexpr NamedKey kNamedKeys[] = {
    {"kcuu1", KeyMeaning::Pad(PadKey::kUp)},
    {"kcud1", KeyMeaning::Pad(PadKey::kDown)},
    {"kcuf1", KeyMeaning::Pad(PadKey::kRight)},
    {"kcub1", KeyMeaning::Pad(PadKey::kLeft)},
    {"khome", KeyMeaning::Pad(PadKey::kHome)},
    {"kend", KeyMeaning::Pad(PadKey::kEnd)},
    {"kpp", KeyMeaning::Pad(PadKey::kPgUp)},
    {"knp", KeyMeaning::Pad(PadKey::kPgDn)},
    {"kich1", KeyMeaning::Pad(PadKey::kIns)},
    {"kdch1", KeyMeaning::Pad(PadKey::kDel)},
    {"kcbt", KeyMeaning::Pad(PadKey::kBackTab)},
    {"kent", KeyMeaning::Char('\r')},
    // The numeric keypad's operators, in application mode (extended names).
    // Not kpZRO and kpDOT: those name the 0 and . keys, whose strings
    // terminals send only with NumLock off, when the keys are Ins and Del
    // (the decoder's own meaning); with NumLock on they send the characters.
    {"kpADD", KeyMeaning::Char('+')},
    {"kpSUB", KeyMeaning::Char('-')},
    {"kpMUL", KeyMeaning::Char('*')},
    {"kpDIV", KeyMeaning::Char('/')},
    {"kpCMA", KeyMeaning::Char(',')},
};

// kf1-kf12 are F1-F12; each further dozen adds modifiers, as xterm's
// entries number them: Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift.
std::optional<KeyMeaning> FunctionKeyMeaning(std::string_view number_text) {
  static constexpr std::uint8_t kDozens[] = {
      0,
      modifier::kShift,
      modifier::kCtrl,
      modifier::kCtrl | modifier::kShift,
      modifier::kAlt,
      modifier::kAlt | modifier::kShift,
  };
  int number = 0;
  const char* end = number_text.data() + number_text.size();
  const auto [ptr, ec] = std::from_chars(number_text.data(), end, number);
  if (ec != std::errc{} || ptr != end || number_text.front() == '0') return std::nullopt;
  if (number < 1 || number > 63) return std::nullopt;
  return KeyMeaning::Pad(FunctionKey((number - 1) % 12 + 1), kDozens[(number - 1) / 12]);
}

std::optional<KeyMeaning> ModifiedKeyMeaning(std::string_view capability) {
  for (const ModifiedStem& stem : kModifiedStems) {
    if (!capability.starts_with(stem.stem)) continue;
    const std::string_view rest = capability.substr(stem.stem.size());
    if (rest.empty()) return KeyMeaning::Pad(stem.key, modifier::kShift);
    if (rest.size() == 1 && rest[0] >= '3' && rest[0] <= '8') {
      return KeyMeaning::Pad(stem.key, static_cast<std::uint8_t>(rest[0] - '1'));
    }
  }
  return std::nullopt;
}

// The strings the program reads besides the keys'.
constexpr std::string_view kOtherStrings[] = {"cup", "smkx", "rmkx", "cnorm"};

// The name of every key capability KeyCapabilityMeaning knows.
std::vector<std::string> HonouredKeyCapabilities() {
  std::vector<std::string> names;
  for (const NamedKey& named : kNamedKeys)
    names.emplace_back(named.capability);
  for (const ModifiedStem& stem : kModifiedStems) {
    names.emplace_back(stem.stem);
    for (char digit = '3'; digit <= '8'; ++digit)
      names.push_back(std::string(stem.stem) + digit);
  }
  for (int number = 1; number <= 63; ++number)
    names.push_back("kf" + std::to_string(number));
  return names;
}

// The entry now set up's string `name`; nullopt when it has none.
std::optional<std::string> EntryString(const std::string& name) {
  const char* value = tigetstr(name.c_str());
  // Absent or cancelled is a null pointer, not a string capability -1.
  if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) return std::nullopt;
  return std::string(value);
}

// The strings of the entry now set up that the program reads, by name.
std::vector<std::pair<std::string, std::string>> EntryStrings() {
  std::vector<std::string> names = HonouredKeyCapabilities();
  names.insert(names.end(), std::begin(kOtherStrings), std::end(kOtherStrings));
  std::vector<std::pair<std::string, std::string>> strings;
  for (std::string& name : names) {
    if (std::optional<std::string> value = EntryString(name))
      strings.emplace_back(std::move(name), std::move(*value));
  }
  return strings;
}

enum class Lookup { kFound, kUnknown, kHardcopy };

// Reads the entry of `term` from the database into `strings`.
Lookup ReadEntry(const std::string& term,
                 std::vector<std::pair<std::string, std::string>>& strings) {
  int status = 0;
  TERMINAL* const before = cur_term;
  if (setupterm(term.c_str(), STDOUT_FILENO, &status) != 0) {
    // The library keeps what it read of an entry it then refuses: let it go.
    if (cur_term != nullptr && cur_term != before) del_curterm(cur_term);
    // 1: found, but a printing terminal, which the library itself refuses.
    return status == 1 ? Lookup::kHardcopy : Lookup::kUnknown;
  }
  strings = EntryStrings();
  del_curterm(cur_term);
  return Lookup::kFound;
}

// A string to send as it is: ncurses' padding ($<5>, a delay for old
// terminals) is not for the terminal to see.
std::string WithoutPadding(std::string text) {
  for (auto start = text.find("$<"); start != std::string::npos; start = text.find("$<", start)) {
    const auto end = text.find('>', start);
    if (end == std::string::npos) break;
    text.erase(start, end - start + 1);
  }
  return text;
}

const std::string* FindString(const std::vector<std::pair<std::string, std::string>>& strings,
                              std::string_view name) {
  for (const auto& [capability, value] : strings) {
    if (capability == name) return &value;
  }
  return nullptr;
}

}  // namespace

std::optional<KeyMeaning> KeyCapabilityMeaning(std::string_view capability) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.capability == capability) return named.meaning;
  }
  if (capability.starts_with("kf") && capability.size() > 2) {
    return FunctionKeyMeaning(capability.substr(2));
  }
  return ModifiedKeyMeaning(capability);
}

Result<TerminalType> LoadTerminalType(const std::string& term) {
  TerminalType type;
  type.name = term;
  std::vector<std::pair<std::string, std::string>> strings;
  const Lookup lookup = term.empty() ? Lookup::kUnknown : ReadEntry(term, strings);
  if (lookup == Lookup::kUnknown) return type;
  if (lookup == Lookup::kHardcopy || !FindString(strings, "cup")) {
    return Refusal{"terminal type \"" + term + "\" cannot move the cursor"};
  }
  type.known = true;
  for (const auto& [capability, value] : strings) {
    if (!capability.starts_with('k')) continue;
    type.key_strings.push_back({capability, value});
    if (const auto meaning = KeyCapabilityMeaning(capability)) type.keys.Add(value, *meaning);
  }
  if (const std::string* on = FindString(strings, "smkx"))
    type.render.keypad_on = WithoutPadding(*on);
  if (const std::string* off = FindString(strings, "rmkx"))
    type.render.keypad_off = WithoutPadding(*off);
  // The Linux console (and its variants) set their cursor's shape with their
  // own code, which the normal-cursor string uses.
  const std::string* normal = FindString(strings, "cnorm");
  type.render.console_cursor = normal && normal->find(kConsoleDefaultCursor) != std::string::npos;
  return type;
}

}  // namespace velquora
