// What the byte strings of a terminal's keys mean, and the table of one
// terminal type's strings. The platform fills the table from the terminal's
// terminfo entry; the key decoder consults it before its built-in forms, so
// that where the two disagree the terminal's own description wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/keyboard/keys.h"

namespace velquora {

// The keys of the PC's cursor and function keypads, which terminals send as
// escape sequences, alone or with modifiers.
enum class PadKey : std::uint8_t {
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kBackTab,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

// F1 to F12.
constexpr PadKey FunctionKey(int n) {
  return static_cast<PadKey>(static_cast<int>(PadKey::kF1) + n - 1);
}

// Modifier bits as terminals count them: xterm's modifier parameter is one
// more than their sum.
namespace modifier {
inline constexpr std::uint8_t kShift = 1, kAlt = 2, kCtrl = 4;
}

// What one key string stands for: a keypad key with modifiers, or a
// character (what the numeric keypad's keys and its Enter send in
// application mode).
struct KeyMeaning {
  enum class Kind : std::uint8_t { kPad, kChar };
  Kind kind = Kind::kPad;
  PadKey pad = PadKey::kUp;
  std::uint8_t modifiers = 0;
  std::uint8_t code = 0;  // kChar: the character

  static constexpr KeyMeaning Pad(PadKey key, std::uint8_t modifiers = 0) {
    return {Kind::kPad, key, modifiers, 0};
  }
  static constexpr KeyMeaning Char(std::uint8_t code) {
    return {Kind::kChar, PadKey::kUp, 0, code};
  }
  bool operator==(const KeyMeaning&) const = default;
};

// ESC followed by this byte: Alt with a letter, digit, - or = (the PC's
// scan codes, which follow the keyboard's rows), Alt+Backspace for DEL,
// Shift+Tab for TAB (the Linux console), Key::None() for anything else.
Key AltKey(std::uint8_t byte);

// The PC key of a meaning, `alt` adding Alt (an ESC came before the string).
// Alt wins over Ctrl and Ctrl over Shift, as on a PC; Key::None() where the
// PC has no such combination.
Key PcKeyOf(KeyMeaning meaning, bool alt);

// A sorted array of rows, their bytes side by side in one buffer: a table
// filled from a terminfo entry costs two allocations, and a lookup is a
// binary search that allocates nothing. Rows are only appended while the
// table is filled; it is sorted when it is next searched. The program's own
// table is filled even later, when it is first asked about (Deferred): that
// is once a key sends a sequence, long after the title is out.
// A table is for one thread: a search may fill and sort it.
class KeyTable {
 public:
  KeyTable() = default;
  // A table whose rows `fill` gives when it is first asked about. Each copy
  // made before then asks `fill` on its own.
  static KeyTable Deferred(std::function<KeyTable()> fill);

  // Adds the row of `bytes`, replacing a row with the same bytes. Only
  // strings of two or more bytes that start with ESC are kept: a string that
  // starts with another control byte (old terminals prefix their function
  // keys with Ctrl+A) would take that control key away from the line editor.
  void Add(std::string_view bytes, KeyMeaning meaning);
  // Room for `rows` rows of `bytes` bytes in all, for a table filled at once.
  void Reserve(std::size_t rows, std::size_t bytes);

  // The row of exactly these bytes.
  const KeyMeaning* Find(std::string_view bytes) const;
  // The row of exactly these bytes when no longer row starts with them: a
  // sequence may end there, whatever ECMA-48 would say of its last byte.
  const KeyMeaning* FindComplete(std::string_view bytes) const;

  bool empty() const;
  std::size_t size() const;

 private:
  struct Row {
    std::uint32_t at;    // where its bytes start in bytes_
    std::uint32_t size;  // how many there are
    KeyMeaning meaning;
  };
  std::string_view BytesOf(const Row& row) const {
    return std::string_view(bytes_).substr(row.at, row.size);
  }
  // Takes the rows of a deferred table, once.
  void Fill() const;
  // Fills, then sorts the rows added since the last search; of rows with
  // the same bytes the one added last stays.
  void Sort() const;
  // The first row whose bytes are not less than `bytes`, once sorted.
  std::vector<Row>::const_iterator LowerBound(std::string_view bytes) const;

  mutable std::function<KeyTable()> fill_;
  mutable std::string bytes_;
  mutable std::vector<Row> rows_;
  mutable bool sorted_ = true;
};

}  // namespace velquora
