#include "frontend/keyboard/key_table.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <utility>

#include "common/ascii_case.h"

namespace velquora {
namespace {

// A PC key's scan codes alone and with each modifier; 0 where the PC has no
// such key combination. Shift with a cursor-pad key gives the plain key's
// code, as on a PC.
struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

// `n` must be 1 to 12 and is not checked. F1 to F10 have consecutive codes in each column, so F3
// gives 61, 86, 96 and 106; F11 and F12 lie outside those runs.
constexpr ScanCodes FunctionKeyCodes(int n) {
  if (n == 11) return {133, 135, 137, 139};
  if (n == 12) return {134, 136, 138, 140};
  const auto i = static_cast<std::uint8_t>(n - 1);
  return {static_cast<std::uint8_t>(59 + i), static_cast<std::uint8_t>(84 + i),
          static_cast<std::uint8_t>(94 + i), static_cast<std::uint8_t>(104 + i)};
}

// In the order of PadKey.
constexpr std::array<ScanCodes, 23> kPadCodes = {{
    {72, 72, 141, 152},  // Up
    {80, 80, 145, 160},  // Down
    {77, 77, 116, 157},  // Right
    {75, 75, 115, 155},  // Left
    {71, 71, 119, 151},  // Home
    {79, 79, 117, 159},  // End
    {73, 73, 132, 153},  // PgUp
    {81, 81, 118, 161},  // PgDn
    {82, 82, 146, 162},  // Ins
    {83, 83, 147, 163},  // Del
    {15, 15, 0, 0},      // Shift+Tab
    FunctionKeyCodes(1), FunctionKeyCodes(2),  FunctionKeyCodes(3),  FunctionKeyCodes(4),
    FunctionKeyCodes(5), FunctionKeyCodes(6),  FunctionKeyCodes(7),  FunctionKeyCodes(8),
    FunctionKeyCodes(9), FunctionKeyCodes(10), FunctionKeyCodes(11), FunctionKeyCodes(12),
}};

std::optional<std::uint8_t> AltScan(std::uint8_t byte) {
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm",
                                               "1234567890-="};
  // Parallel to kRows: the code of each row's first key, the rest counting up from it. E is at
  // index 2 of the first row, so 16 + 2 = 18.
  static constexpr std::uint8_t kFirst[] = {16, 30, 44, 120};
  byte = static_cast<std::uint8_t>(AsciiLower(static_cast<char>(byte)));
  for (std::size_t row = 0; row < std::size(kRows); ++row) {
    const auto at = kRows[row].find(static_cast<char>(byte));
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(kFirst[row] + at);
  }
  return std::nullopt;
}

}  // namespace

Key AltKey(std::uint8_t byte) {
  if (byte == chars::kDel) return Key::Special(scan::kAltBackspace);
  if (byte == chars::kTab) return Key::Special(scan::kShiftTab);
  if (const auto alt = AltScan(byte)) return Key::Special(*alt);
  return Key::None();
}

Key PcKeyOf(KeyMeaning meaning, bool alt) {
  if (meaning.kind == KeyMeaning::Kind::kChar) {
    return alt ? AltKey(meaning.code) : Key::Char(meaning.code);
  }
  const ScanCodes& codes = kPadCodes[static_cast<std::size_t>(meaning.pad)];
  // Both sources of Alt merge here, so Ctrl+Up (4) after an ESC becomes 6 and yields 152, the Alt
  // code.
  const int bits = meaning.modifiers | (alt ? modifier::kAlt : 0);
  const std::uint8_t code = (bits & modifier::kAlt)     ? codes.alt
                            : (bits & modifier::kCtrl)  ? codes.ctrl
                            : (bits & modifier::kShift) ? codes.shift
                                                        : codes.plain;
  return code == 0 ? Key::None() : Key::Special(code);
}

KeyTable KeyTable::Deferred(std::function<KeyTable()> fill) {
  KeyTable table;
  table.fill_ = std::move(fill);
  return table;
}

void KeyTable::Add(std::string_view bytes, KeyMeaning meaning) {
  if (bytes.size() < 2 || static_cast<std::uint8_t>(bytes.front()) != chars::kEsc) return;
  Fill();  // a row added now comes after the deferred ones
  rows_.push_back({static_cast<std::uint32_t>(bytes_.size()),
                   static_cast<std::uint32_t>(bytes.size()), meaning});
  bytes_.append(bytes);
  sorted_ = false;
}

void KeyTable::Reserve(std::size_t rows, std::size_t bytes) {
  rows_.reserve(rows);
  bytes_.reserve(bytes);
}

bool KeyTable::empty() const {
  Fill();
  return rows_.empty();
}

std::size_t KeyTable::size() const {
  Sort();
  return rows_.size();
}

void KeyTable::Fill() const {
  if (!fill_) return;
  // Cleared first: the filler's own table is an ordinary one.
  KeyTable filled = std::exchange(fill_, nullptr)();
  filled.Fill();
  bytes_ = std::move(filled.bytes_);
  rows_ = std::move(filled.rows_);
  sorted_ = filled.sorted_;
}

void KeyTable::Sort() const {
  Fill();
  if (sorted_) return;
  // Rows are appended with their bytes, so a later row's bytes lie further
  // on: by bytes, then by where they lie, equal bytes come in the order
  // they were added.
  std::sort(rows_.begin(), rows_.end(), [this](const Row& a, const Row& b) {
    const int order = BytesOf(a).compare(BytesOf(b));
    return order < 0 || (order == 0 && a.at < b.at);
  });
  std::size_t kept = 0;
  for (const Row& row : rows_) {
    if (kept > 0 && BytesOf(rows_[kept - 1]) == BytesOf(row)) {
      rows_[kept - 1] = row;
    } else {
      rows_[kept++] = row;
    }
  }
  rows_.resize(kept);
  sorted_ = true;
}

std::vector<KeyTable::Row>::const_iterator KeyTable::LowerBound(std::string_view bytes) const {
  Sort();
  return std::lower_bound(
      rows_.begin(), rows_.end(), bytes,
      [this](const Row& row, std::string_view key) { return BytesOf(row) < key; });
}

const KeyMeaning* KeyTable::Find(std::string_view bytes) const {
  const auto row = LowerBound(bytes);
  return row == rows_.end() || BytesOf(*row) != bytes ? nullptr : &row->meaning;
}

const KeyMeaning* KeyTable::FindComplete(std::string_view bytes) const {
  const auto row = LowerBound(bytes);
  if (row == rows_.end() || BytesOf(*row) != bytes) return nullptr;
  // Rows are sorted, so a longer row starting with these bytes comes next.
  const auto next = std::next(row);
  if (next != rows_.end() && BytesOf(*next).starts_with(bytes)) return nullptr;
  return &row->meaning;
}

}  // namespace velquora
