// A key as the program sees it: an ordinary character (a code-page-437 code),
// a printable character typed as its glyph, a special key (a PC scan code,
// delivered as code 0 then the scan code), or a key that yields neither (an
// unknown escape sequence, a character that code page 437 lacks, an invalid
// UTF-8 byte).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace velquora {

struct Key {
  // kGlyph is a character whose code is a control code (1-31, 127) but that
  // was typed as its glyph: the character 21 typed as § is text, while the
  // byte 21 is Ctrl+U. Typed characters with other codes are kChar.
  enum class Kind : std::uint8_t { kChar, kGlyph, kSpecial, kNone };
  Kind kind = Kind::kNone;
  std::uint8_t code = 0;  // kChar, kGlyph: the character's code; kSpecial: the scan code

  static constexpr Key Char(std::uint8_t c) { return {Kind::kChar, c}; }
  static constexpr Key Glyph(std::uint8_t c) { return {Kind::kGlyph, c}; }
  static constexpr Key Special(std::uint8_t scan) { return {Kind::kSpecial, scan}; }
  static constexpr Key None() { return {Kind::kNone, 0}; }
  bool operator==(const Key&) const = default;
};

// Character codes of the keys the line editor treats specially, and the
// control bytes the key decoder reads sequences by.
namespace chars {
inline constexpr std::uint8_t kCtrlB = 2, kCtrlC = 3, kCtrlE = 5, kCtrlF = 6, kCtrlG = 7;
inline constexpr std::uint8_t kBackspace = 8, kTab = 9, kCtrlJ = 10, kCtrlK = 11, kCtrlL = 12;
inline constexpr std::uint8_t kEnter = 13, kCtrlN = 14, kCtrlR = 18, kCtrlT = 20, kCtrlU = 21;
inline constexpr std::uint8_t kEsc = 27, kCtrlBackslash = 28, kCtrlRightBracket = 29;
inline constexpr std::uint8_t kCtrlCaret = 30, kCtrlUnderscore = 31;
inline constexpr std::uint8_t kBel = kCtrlG, kDel = 127;
}  // namespace chars

// PC keyboard scan codes of special keys.
namespace scan {
inline constexpr std::uint8_t kCtrlAt = 3, kAltBackspace = 14, kShiftTab = 15;
inline constexpr std::uint8_t kAltO = 24, kAltP = 25;
inline constexpr std::uint8_t kF1 = 59, kF10 = 68, kF11 = 133, kF12 = 134;
inline constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77;
inline constexpr std::uint8_t kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
inline constexpr std::uint8_t kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPgDn = 118, kCtrlHome = 119, kCtrlPgUp = 132;
}  // namespace scan

// The key as PollKey returns it: one character for an ordinary key, code 0
// and the scan code for a special key, "" for a key that yields neither.
inline std::string KeyText(const Key& key) {
  switch (key.kind) {
    case Key::Kind::kChar:
    case Key::Kind::kGlyph: return std::string(1, static_cast<char>(key.code));
    case Key::Kind::kSpecial: return std::string{'\0', static_cast<char>(key.code)};
    case Key::Kind::kNone: return "";
  }
  return "";
}

inline void PrintTo(const Key& key, std::ostream* out) {
  switch (key.kind) {
    case Key::Kind::kChar: *out << "Char(" << int{key.code} << ")"; break;
    case Key::Kind::kGlyph: *out << "Glyph(" << int{key.code} << ")"; break;
    case Key::Kind::kSpecial: *out << "Special(0," << int{key.code} << ")"; break;
    case Key::Kind::kNone: *out << "None"; break;
  }
}

}  // namespace velquora
