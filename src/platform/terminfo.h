// The terminal's type as the terminfo database describes it: the strings its
// keys send (as rows of the key decoder's table), its keypad-transmit
// strings and its cursor. Read with the system terminfo library.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "frontend/keyboard/key_table.h"
#include "platform/render.h"

namespace velquora {

// One key capability of an entry: its name (kcub1, kLFT5, kf13...) and the
// bytes the key sends.
struct KeyString {
  std::string capability;
  std::string bytes;
};

struct TerminalType {
  std::string name;
  bool known = false;  // the database has the entry
  KeyTable keys;       // the entry's strings of the keys the program honours
  RenderOptions render;
};

// The PC key a key capability names, for those the program honours: the
// cursor and editing keys (kcub1, khome, kdch1, kich1, kpp, knp...), their
// Shift forms (kLFT, kHOM, kDC...) and their modified forms (kLFT3-kLFT8,
// the digit being xterm's modifier parameter), kf1-kf63 (F1-F12, then with
// Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift), kcbt (Shift+Tab), kent and the
// keypad's operators (kpADD, kpSUB, kpMUL, kpDIV, kpCMA).
std::optional<KeyMeaning> KeyCapabilityMeaning(std::string_view capability);

// The terminal type `term`. An empty name or one the database does not know
// gives the built-in xterm-compatible type (no key rows, no keypad strings).
// Refused for a type that cannot move the cursor (no cup: dumb, a printing
// terminal).
Result<TerminalType> LoadTerminalType(const std::string& term);

// The strings of the keys the program honours in the entry of `term`, by
// capability, for what shows or sends them (its tools and tests); none for a
// type the database does not know.
std::vector<KeyString> HonouredKeyStrings(const std::string& term);

}  // namespace velquora
