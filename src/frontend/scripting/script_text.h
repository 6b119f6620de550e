// Text at the edges of the scripting commands: names arrive from the command
// line and from batch input as UTF-8 and become code-page-437 codes, the
// program's own characters, so that they count columns as the dialog's names
// do; on the way out they become UTF-8 again, and JSON strings.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/byte_block.h"
#include "common/result.h"

namespace velquora {

// Converts a UTF-8 name into codes: ASCII as itself (control characters
// included, as the printer sends them), any other character as the code
// whose glyph it is. Refused for invalid UTF-8, a character code page 437
// lacks, or more characters than an answer can hold.
Result<std::string> NameCodesFromUtf8(std::string_view utf8);

// What a valid UTF-8 name holds that keeps it from being written out as
// given: a control byte (whose glyph is not itself), or a character that
// stands for a control code (U+263A for 1, which the printer gets as 1).
struct NameTraits {
  bool raw_controls = false;
  bool control_glyphs = false;
};

// The check of NameCodesFromUtf8, with its refusals, without building the
// codes.
Result<NameTraits> CheckNameUtf8(std::string_view utf8);

// The name of person `number` (1 or 2) as codes, or the refusal naming the
// name and why (see NameCodesFromUtf8).
Result<std::string> TakeName(int number, std::string_view utf8);

// A refusal naming what was given and why: date of birth 1 '13/1/50': why.
Refusal NamedRefusal(std::string_view what, std::string_view given, std::string_view why);

// Whether the text is printable ASCII alone (32 to 126): its own codes, and
// its own glyphs on the way out.
bool IsPlainAscii(std::string_view text);
// The same a block at a time, for a text whose memory goes on for
// kBlockBytes past its end. Inline: the batch asks it of every name.
inline bool IsPaddedPlainAscii(std::string_view padded) {
  for (std::size_t at = 0; at < padded.size(); at += kBlockBytes) {
    const std::uint32_t wanted = FirstBytes(std::min(kBlockBytes, padded.size() - at));
    if ((ByteBlock::Load(padded.data() + at).Within(' ', '~') & wanted) != wanted) return false;
  }
  return true;
}

// Why a text of this many characters cannot be typed at a prompt.
std::string TooLongForAnAnswer(std::size_t characters);

// A short text kept with its size, made at compile time and copied whole
// and counted to its size: one move for a few digits, a few for a piece of
// a JSON object. Whoever puts one needs room for all `kSize` bytes.
template <std::size_t kSize>
struct TextPiece {
  std::array<char, kSize> text{};
  std::uint8_t size = 0;
  constexpr void Add(char c) { text[size++] = c; }
  constexpr void Add(std::string_view more) {
    for (const char c : more)
      Add(c);
  }
  constexpr void AddWhole(std::uint32_t value) {
    if (value >= 10) AddWhole(value / 10);
    Add(static_cast<char>('0' + value % 10));
  }
  std::string_view view() const { return {text.data(), size}; }
};

template <std::size_t kSize>
char* Put(char* out, const TextPiece<kSize>& piece) {
  std::memcpy(out, piece.text.data(), kSize);
  return out + piece.size;
}

// A constant text, its size known where it is put.
template <std::size_t kSize>
char* Put(char* out, const char (&literal)[kSize]) {
  std::memcpy(out, literal, kSize - 1);
  return out + kSize - 1;
}

// Appends what `write(at)` writes into room for `room` bytes at `at`,
// returning the end of what it wrote.
template <typename Write>
void AppendWritten(std::string& out, std::size_t room, Write write) {
  const std::size_t size = out.size();
  out.resize(size + room);
  out.resize(static_cast<std::size_t>(write(out.data() + size) - out.data()));
}

// A JSON string of UTF-8 text, quotes included, escaped as JSON requires.
void AppendJsonString(std::string& out, std::string_view utf8);
// The same written into a buffer with room for JsonStringRoom(utf8.size())
// bytes; returns the end of what was written.
constexpr std::size_t JsonStringRoom(std::size_t bytes) {
  return 6 * bytes + 2;  // each byte at most a \u escape
}
char* WriteJsonString(char* out, std::string_view utf8);

// The same from a text whose memory goes on for kBlockBytes
// (common/byte_block.h) past its end, into room for kBlockBytes more than
// JsonStringRoom: a text of up to a block that needs no escape is tested
// and copied a block at once.
char* WritePaddedJsonString(char* out, std::string_view padded);

// A CSV field (RFC 4180): as it stands, or in double quotes, each quote in
// it doubled, when it holds a comma, a quote or a line end.
void AppendCsvField(std::string& out, std::string_view text);
// The same written into a buffer with room for CsvFieldRoom(text.size()).
constexpr std::size_t CsvFieldRoom(std::size_t bytes) {
  return 2 * bytes + 2;
}
char* WriteCsvField(char* out, std::string_view text);
// The same from a padded text, likewise.
char* WritePaddedCsvField(char* out, std::string_view padded);

// A padded text as it stands, into room for kBlockBytes more than its size.
char* WritePadded(char* out, std::string_view padded);

}  // namespace velquora
