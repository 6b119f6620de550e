// The key strings of real terminfo entries, from the system's database,
// through the key decoder: each string must give the key its capability
// names, and the keys typed after it must stay keys of their own.
#include "platform/terminfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frontend/keyboard/key_decoder.h"

// Last: term.h defines a macro for every capability name.
#include <term.h>

namespace velquora {
namespace {

using namespace std::chrono_literals;

// The terminals people run the program in (the entries Debian ships in
// ncurses-base and ncurses-term).
const char* const kEntries[] = {
    "xterm",
    "xterm-256color",
    "xterm-new",
    "tmux",
    "tmux-256color",
    "screen",
    "screen-256color",
    "linux",
    "linux-16color",
    "rxvt",
    "rxvt-256color",
    "rxvt-unicode",
    "rxvt-unicode-256color",
    "st",
    "st-256color",
    "vte",
    "vte-256color",
    "gnome-256color",
    "alacritty",
    "kitty",
    "putty",
    "putty-256color",
    "konsole",
    "konsole-256color",
    "Eterm",
    "iterm2",
    "iTerm2.app",
    "mintty",
    "ms-terminal",
    "mlterm",
    "terminology",
    "aterm",
    "xfce",
    "vt220",
    "vt100",
};

// The PC's scan codes of a key alone and with Shift, Ctrl and Alt (the
// keyboard table of the program's documentation).
struct Codes {
  int plain, shift, ctrl, alt;
};

Codes FunctionKeyCodes(int n) {
  if (n == 11) return {133, 135, 137, 139};
  if (n == 12) return {134, 136, 138, 140};
  return {58 + n, 83 + n, 93 + n, 103 + n};
}

// xterm's modifier parameter N = 1 + Shift 1 + Alt 2 + Ctrl 4; Alt wins over
// Ctrl and Ctrl over Shift, as on a PC.
Key WithModifier(const Codes& codes, int parameter) {
  const int bits = parameter - 1;
  const int code = (bits & 2)   ? codes.alt
                   : (bits & 4) ? codes.ctrl
                   : (bits & 1) ? codes.shift
                                : codes.plain;
  return code == 0 ? Key::None() : Key::Special(static_cast<std::uint8_t>(code));
}

// What the capability names, as a PC key; nullopt for the capabilities the
// program does not take from the entry.
std::optional<Key> MeaningOf(const std::string& capability) {
  static const std::map<std::string, Key> kNamed = {
      {"kcuu1", Key::Special(72)}, {"kcud1", Key::Special(80)}, {"kcuf1", Key::Special(77)},
      {"kcub1", Key::Special(75)}, {"khome", Key::Special(71)}, {"kend", Key::Special(79)},
      {"kpp", Key::Special(73)},   {"knp", Key::Special(81)},   {"kich1", Key::Special(82)},
      {"kdch1", Key::Special(83)}, {"kcbt", Key::Special(15)},  {"kent", Key::Char(13)},
      {"kpADD", Key::Char('+')},   {"kpSUB", Key::Char('-')},   {"kpMUL", Key::Char('*')},
      {"kpDIV", Key::Char('/')},   {"kpCMA", Key::Char(',')},
  };
  static const std::map<std::string, Codes> kStems = {
      {"kUP", {72, 72, 141, 152}},  {"kDN", {80, 80, 145, 160}},  {"kRIT", {77, 77, 116, 157}},
      {"kLFT", {75, 75, 115, 155}}, {"kHOM", {71, 71, 119, 151}}, {"kEND", {79, 79, 117, 159}},
      {"kPRV", {73, 73, 132, 153}}, {"kNXT", {81, 81, 118, 161}}, {"kIC", {82, 82, 146, 162}},
      {"kDC", {83, 83, 147, 163}},
  };
  if (const auto named = kNamed.find(capability); named != kNamed.end()) return named->second;
  for (const auto& [stem, codes] : kStems) {
    if (capability == stem) return WithModifier(codes, 2);
    if (capability.size() == stem.size() + 1 && capability.starts_with(stem) &&
        capability.back() >= '3' && capability.back() <= '8') {
      return WithModifier(codes, capability.back() - '0');
    }
  }
  // kf1-kf12, then by dozens with Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift.
  if (capability.starts_with("kf") && capability.size() > 2 && capability[2] != '0' &&
      capability.find_first_not_of("0123456789", 2) == std::string::npos) {
    const int n = std::stoi(capability.substr(2));
    if (n > 63) return std::nullopt;
    static constexpr int kParameters[] = {1, 2, 5, 6, 3, 4};
    return WithModifier(FunctionKeyCodes((n - 1) % 12 + 1), kParameters[(n - 1) / 12]);
  }
  return std::nullopt;
}

std::vector<Key> Decode(const KeyTable& table, const std::string& bytes, std::size_t read_length) {
  KeyDecoder decoder(table);
  Millis now = 0ms;
  for (std::size_t at = 0; at < bytes.size(); at += read_length) {
    decoder.Feed(std::string_view(bytes).substr(at, read_length), now);
    now += 1ms;
  }
  decoder.Expire(now + 1s);
  std::vector<Key> keys;
  while (const auto key = decoder.Next())
    keys.push_back(*key);
  return keys;
}

TerminalType Load(const std::string& name) {
  const Result<TerminalType> type = LoadTerminalType(name);
  EXPECT_TRUE(type.ok()) << type.refusal().text;
  EXPECT_TRUE(type && type->known) << name << " is not in the terminfo database";
  return type ? *type : TerminalType{};
}

// Every key string of the entry `name`, found by walking the library's own
// record of it: the program asks only for the keys it honours, so the test
// needs its own list of the rest.
std::vector<KeyString> EveryKeyString(const std::string& name) {
  std::vector<KeyString> keys;
  int status = 0;
  if (setupterm(name.c_str(), STDOUT_FILENO, &status) != 0) return keys;
  const TERMTYPE& entry = cur_term->type;
  // Extended capabilities follow the standard ones; their names follow the
  // extended booleans' and numbers' names.
  const int standard = entry.num_Strings - entry.ext_Strings;
  for (int i = 0; i < entry.num_Strings; ++i) {
    const char* value = entry.Strings[i];
    // Absent is a null pointer, cancelled (@ in the source) is -1.
    if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) continue;
    const std::string capability =
        i < standard ? strnames[i]
                     : entry.ext_Names[entry.ext_Booleans + entry.ext_Numbers + (i - standard)];
    if (capability.starts_with('k')) keys.push_back({capability, value});
  }
  del_curterm(cur_term);
  return keys;
}

std::string Printable(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    if (c == '\x1b') {
      out += "\\E";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      out += '^';
      out += static_cast<char>(c == 0x7f ? '?' : c + 0x40);
    } else {
      out += c;
    }
  }
  return out;
}

// Every key string of every entry, whole and one byte per read, followed by
// typed keys: the capability's key (or, for what the program does not take
// from the entry, exactly one key), then the typed keys untouched.
TEST(TerminfoTest, EveryKeyStringOfRealEntriesGivesItsKeyAndSwallowsNothing) {
  std::set<std::string> not_taken;
  int checked = 0;
  for (const char* name : kEntries) {
    SCOPED_TRACE(name);
    const TerminalType type = Load(name);
    const std::vector<KeyString> every_key = EveryKeyString(name);
    EXPECT_FALSE(every_key.empty());
    std::set<std::pair<std::string, std::string>> honoured, loaded;
    for (const KeyString& key : HonouredKeyStrings(name))
      loaded.emplace(key.capability, key.bytes);
    for (const KeyString& key : every_key) {
      SCOPED_TRACE(key.capability + "=" + Printable(key.bytes));
      const std::optional<Key> meaning = MeaningOf(key.capability);
      EXPECT_EQ(KeyCapabilityMeaning(key.capability).has_value(), meaning.has_value());
      if (meaning) honoured.emplace(key.capability, key.bytes);
      // kbs=^?, kspd=^Z are the control keys they are; kmous only starts the
      // mouse reports, which are never turned on.
      if (key.bytes.size() < 2 || key.bytes[0] != '\x1b' || key.capability == "kmous") continue;
      for (const std::size_t read : {key.bytes.size() + 3, std::size_t{1}}) {
        const std::vector<Key> keys = Decode(type.keys, key.bytes + "z\r", read);
        ASSERT_EQ(keys.size(), 3u) << testing::PrintToString(keys);
        if (meaning) {
          EXPECT_EQ(keys[0], *meaning);
        }
        EXPECT_EQ(keys[1], Key::Char('z'));
        EXPECT_EQ(keys[2], Key::Char(13));
      }
      if (!meaning) not_taken.insert(key.capability);
      ++checked;
    }
    // What the program asked the library for is every honoured key, no more.
    EXPECT_EQ(loaded, honoured);
  }
  std::string list;
  for (const std::string& capability : not_taken)
    list += " " + capability;
  std::printf("%d key strings of %zu entries checked; not taken from the entries:%s\n", checked,
              std::size(kEntries), list.c_str());
}

// Where an entry and the built-in forms disagree, the entry's meaning is the
// one used; the xterm-compatible built-in forms alone, which an unknown TERM
// gets, already agree with the entries of the reference terminals.
TEST(TerminfoTest, BuiltInFormsAgreeWithTheReferenceTerminals) {
  const std::set<std::string> reference = {
      "xterm",       "xterm-256color", "tmux-256color", "screen", "linux",  "rxvt-unicode",
      "st-256color", "vte-256color",   "alacritty",     "kitty",  "konsole"};
  for (const char* name : kEntries) {
    Load(name);
    for (const KeyString& key : HonouredKeyStrings(name)) {
      const std::optional<Key> meaning = MeaningOf(key.capability);
      if (!meaning || key.bytes.size() < 2 || key.bytes[0] != '\x1b') continue;
      const Key built_in = Decode(KeyTable{}, key.bytes, key.bytes.size()).at(0);
      if (built_in == *meaning) continue;
      std::printf("%s %s=%s: the entry's %s, not the built-in %s\n", name, key.capability.c_str(),
                  Printable(key.bytes).c_str(), testing::PrintToString(*meaning).c_str(),
                  testing::PrintToString(built_in).c_str());
      // The reference terminals' F13 and above (VT220 numbers the built-in
      // forms leave unknown) are the only strings that need their entry.
      EXPECT_TRUE(!reference.contains(name) || built_in == Key::None())
          << key.capability << "=" << Printable(key.bytes);
    }
  }
}

// The keypad with NumLock off sends SS3 p-y and SS3 n, strings that most
// entries name only as keypad positions (ka1, kb2...) or not at all: they are
// the keys printed under the digits, unless the entry makes one a function
// key (vt100's kf5-kf10 on the keypad's top rows).
TEST(TerminfoTest, KeypadKeysWithNumLockOffUnderEachEntry) {
  const struct {
    const char* name;
    std::string bytes;
    Key key;
  } cases[] = {
      {"rxvt-unicode", "\x1bOt", Key::Special(75)},  // 4 Left
      {"rxvt-unicode", "\x1bOw", Key::Special(71)},  // 7 Home
      {"rxvt-unicode", "\x1bOn", Key::Special(83)},  // . Del
      {"rxvt-unicode", "\x1bOu", Key::None()},       // the centre key
      {"st-256color", "\x1bOx", Key::Special(72)},   // 8 Up
      {"st-256color", "\x1bOs", Key::Special(81)},   // 3 PgDn
      {"xterm", "\x1bOp", Key::Special(82)},         // 0 Ins, though the entry names kpZRO
      {"xterm", "\x1bOk", Key::Char('+')},           // the operators stay characters
      {"vt100", "\x1bOt", Key::Special(63)},         // its kf5
      {"vt100", "\x1bOq", Key::Special(79)},         // 1 End
      {"putty", "\x1bOl", Key::Char('+')},           // its kpADD
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + Printable(c.bytes));
    const TerminalType type = Load(c.name);
    EXPECT_EQ(Decode(type.keys, c.bytes + "z", 1), (std::vector<Key>{c.key, Key::Char('z')}));
  }
}

TEST(TerminfoTest, KeypadStringsAndCursorCodesOfTheEntry) {
  const struct {
    const char* name;
    std::string keypad_on;
    std::string keypad_off;
    bool console_cursor;
  } cases[] = {
      {"xterm", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", false},
      {"st-256color", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", false},
      {"rxvt-unicode", "\x1b=", "\x1b>", false},
      {"Eterm", "", "", false},  // empty strings in the entry
      {"screen", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", false},
      {"linux", "", "", true},
      {"linux-16color", "", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalType type = Load(c.name);
    EXPECT_EQ(type.render.keypad_on, c.keypad_on);
    EXPECT_EQ(type.render.keypad_off, c.keypad_off);
    EXPECT_EQ(type.render.console_cursor, c.console_cursor);
  }
}

TEST(TerminfoTest, TypesThatCannotMoveTheCursorAreRefusedUnknownOnesAreXtermLike) {
  for (const std::string name : {"dumb", "lpr"}) {
    SCOPED_TRACE(name);
    const Result<TerminalType> type = LoadTerminalType(name);
    ASSERT_FALSE(type.ok());
    EXPECT_EQ(type.refusal(), (Refusal{"terminal type \"" + name + "\" cannot move the cursor"}));
  }
  for (const std::string name : {"", "no-such-terminal-type"}) {
    SCOPED_TRACE(name);
    const Result<TerminalType> type = LoadTerminalType(name);
    ASSERT_TRUE(type.ok());
    EXPECT_FALSE(type->known);
    EXPECT_TRUE(type->keys.empty());
    EXPECT_EQ(type->render.keypad_on, "");
  }
}

}  // namespace
}  // namespace velquora
