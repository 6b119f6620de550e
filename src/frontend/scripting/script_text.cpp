/*
 * Turns UTF-8 names into code page 437 codes, or refuses them with a reason, and writes text out
 * as JSON strings and CSV fields. Building a name's codes and merely checking it share one lookup,
 * so both refuse in the same words. The writers fill room the caller has set aside and return the
 * end of what they wrote; the appending forms make that room in a string and trim it afterwards.
 * The padded forms test a whole block at once and go back to the byte loops when something needs
 * escaping or the text is longer.
 */
#include "frontend/scripting/script_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "common/byte_block.h"
#include "common/utf8.h"
#include "frontend/console/cp437.h"
#include "frontend/console/input_item.h"

namespace velquora {
namespace {

// The code point at `at`, stepping past it; nullopt for what UTF-8 forbids.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at) {
  // substr throws when `at` is past the end, so callers ask only while it is inside the text. On
  // failure `at` stays where it was.
  const std::optional<Utf8Char> decoded = DecodeUtf8(text.substr(at));
  if (!decoded) return std::nullopt;
  at += decoded->length;
  return decoded->code_point;
}

std::string MissingCharacter(char32_t code_point) {
  std::string reason = "code page 437 has no '";
  AppendUtf8(reason, code_point);
  char number[16];
  std::snprintf(number, sizeof number, "' (U+%04X)", static_cast<unsigned>(code_point));
  return reason + number;
}

// The codes of the Latin-1 letters and signs, the characters outside ASCII
// that names hold most, found at once; 0 where code page 437 has none (no
// glyph stands for code 0). Two of them are low codes: the section sign is
// 21 and the pilcrow 20.
const std::array<std::uint8_t, 0x100>& Latin1Codes() {
  // Filled on the first call; a static local is initialised once even if several threads arrive
  // together.
  static const std::array<std::uint8_t, 0x100> codes = [] {
    std::array<std::uint8_t, 0x100> table{};
    // Starting at 1 keeps 0 free to mean "none". Code 0x82, for example, has the glyph é (U+00E9),
    // so table[0xE9] becomes 0x82.
    for (int code = 1; code < 256; ++code) {
      const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(code));
      if (glyph < 0x100) table[glyph] = static_cast<std::uint8_t>(code);
    }
    return table;
  }();
  return codes;
}

std::optional<std::uint8_t> Cp437CodeOf(char32_t code_point) {
  // The table was filled from codes 1 to 255, so a 0 here is final and needs no second search.
  if (code_point >= 0x80 && code_point < 0x100) {
    const std::uint8_t code = Latin1Codes()[code_point];
    if (code != 0) return code;
    return std::nullopt;
  }
  return UnicodeToCp437(code_point);
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    // Where char is signed, a byte from 0x80 up is negative and would pass as ASCII without the
    // cast.
    if (static_cast<std::uint8_t>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

Result<std::string> NameCodesFromUtf8(std::string_view utf8) {
  std::string codes;
  // Most names are ASCII, which are their own codes.
  if (IsAscii(utf8)) codes.assign(utf8);
  // For an ASCII name `codes` is already complete and the loop does not run; otherwise `codes` is
  // empty and the loop starts at 0.
  for (std::size_t at = codes.size(); at < utf8.size();) {
    if (static_cast<std::uint8_t>(utf8[at]) < 0x80) {
      codes.push_back(utf8[at++]);
      continue;
    }
    const std::optional<char32_t> code_point = NextCodePoint(utf8, at);
    if (!code_point) return Refusal{"not valid UTF-8"};
    const std::optional<std::uint8_t> code = Cp437CodeOf(*code_point);
    if (!code) return Refusal{MissingCharacter(*code_point)};
    codes.push_back(static_cast<char>(*code));
  }
  // One code stands for one character, so this limits characters, not UTF-8 bytes. It comes after
  // the loop, so a bad character is reported before excess length.
  if (codes.size() > kMaxAnswerLength) return Refusal{TooLongForAnAnswer(codes.size())};
  return codes;
}

Result<NameTraits> CheckNameUtf8(std::string_view utf8) {
  NameTraits traits;
  std::size_t characters = 0;
  const std::array<std::uint8_t, 0x100>& latin1 = Latin1Codes();
  // The count is stepped in the loop header so that every `continue` below also counts its
  // character.
  for (std::size_t at = 0; at < utf8.size(); ++characters) {
    const auto byte = static_cast<std::uint8_t>(utf8[at]);
    if (byte < 0x80) {
      traits.raw_controls = traits.raw_controls || byte < 0x20 || byte == 0x7F;
      ++at;
      continue;
    }
    // The Latin-1 letters, which names hold most, at once: C2 and C3 lead
    // the code points from 0x80 to 0xFF.
    const auto next = static_cast<std::uint8_t>(at + 1 < utf8.size() ? utf8[at + 1] : 0);
    // At the end of the text `next` is 0, no continuation byte, so a lone lead byte goes on to the
    // decoder and is refused there.
    if ((byte == 0xC2 || byte == 0xC3) && IsUtf8Continuation(next)) {
      // C3 A9 gives 3 << 6 | 0x29 = 0xE9, the é. The largest index, from C3 BF, is 0xFF, the
      // table's last.
      const std::uint8_t code = latin1[(byte & 0x1Fu) << 6 | (next & 0x3Fu)];
      // With no code, `at` has not moved: the general path below decodes the character again and
      // words the refusal.
      if (code != 0) {
        traits.control_glyphs = traits.control_glyphs || code < 0x20 || code == 0x7F;
        at += 2;
        continue;
      }
    }
    const std::optional<char32_t> code_point = NextCodePoint(utf8, at);
    if (!code_point) return Refusal{"not valid UTF-8"};
    const std::optional<std::uint8_t> code = Cp437CodeOf(*code_point);
    if (!code) return Refusal{MissingCharacter(*code_point)};
    traits.control_glyphs = traits.control_glyphs || *code < 0x20 || *code == 0x7F;
  }
  if (characters > kMaxAnswerLength) return Refusal{TooLongForAnAnswer(characters)};
  return traits;
}

Result<std::string> TakeName(int number, std::string_view utf8) {
  Result<std::string> codes = NameCodesFromUtf8(utf8);
  if (codes) return codes;
  return NamedRefusal("name " + std::to_string(number), utf8, codes.refusal().text);
}

Refusal NamedRefusal(std::string_view what, std::string_view given, std::string_view why) {
  std::string text(what);
  text += " '";
  text += given;
  text += "': ";
  text += why;
  return Refusal{std::move(text)};
}

bool IsPlainAscii(std::string_view text) {
  // Holds whether char is signed or not: bytes from 0x80 up fail one bound or the other. An empty
  // text passes.
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::string TooLongForAnAnswer(std::size_t characters) {
  return std::to_string(characters) + " characters, over the " + std::to_string(kMaxAnswerLength) +
         " an answer holds";
}

char* WriteJsonString(char* out, std::string_view utf8) {
  *out++ = '"';
  for (const char c : utf8) {
    const auto byte = static_cast<std::uint8_t>(c);
    // Bytes from 0x80 up are copied unchanged, so multi-byte characters stay whole; their validity
    // is not checked here.
    if (c != '"' && c != '\\' && byte >= 0x20) {
      *out++ = c;
    } else if (byte >= 0x20) {
      *out++ = '\\';
      *out++ = c;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      *out++ = '\\';
      *out++ = 'u';
      *out++ = '0';
      *out++ = '0';
      *out++ = kHex[byte >> 4];
      *out++ = kHex[byte & 0xF];
    }
  }
  *out++ = '"';
  return out;
}

char* WritePaddedJsonString(char* out, std::string_view padded) {
  if (padded.size() <= kBlockBytes) {
    const ByteBlock block = ByteBlock::Load(padded.data());
    // The block reaches past a short text; the mask drops matches in the padding, which would
    // otherwise force needless escaping.
    const std::uint32_t escaped =
        (block.AtMost(0x1F) | block.Equal('"') | block.Equal('\\')) & FirstBytes(padded.size());
    if (escaped == 0) {
      *out = '"';
      // Copies a full block whatever the size, hence the extra room asked for. For 5 bytes the
      // closing quote lands at offset 6, over the surplus, and the end returned is 7.
      std::memcpy(out + 1, padded.data(), kBlockBytes);
      out += 1 + padded.size();
      *out++ = '"';
      return out;
    }
  }
  return WriteJsonString(out, padded);
}

void AppendJsonString(std::string& out, std::string_view utf8) {
  // `utf8` must not point into `out`: making room may move the string's memory before the text is
  // read.
  AppendWritten(out, JsonStringRoom(utf8.size()),
                [utf8](char* at) { return WriteJsonString(at, utf8); });
}

namespace {

bool NeedsCsvQuotes(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
}

// The field in double quotes, each quote doubled.
char* WriteQuotedCsvField(char* out, std::string_view text) {
  *out++ = '"';
  // The text a"b becomes "a""b". A text of quotes alone takes 2 * size + 2 bytes, exactly
  // CsvFieldRoom.
  for (const char c : text) {
    if (c == '"') *out++ = '"';
    *out++ = c;
  }
  *out++ = '"';
  return out;
}

}  // namespace

char* WriteCsvField(char* out, std::string_view text) {
  if (NeedsCsvQuotes(text)) return WriteQuotedCsvField(out, text);
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* WritePaddedCsvField(char* out, std::string_view padded) {
  if (padded.size() <= kBlockBytes) {
    const ByteBlock block = ByteBlock::Load(padded.data());
    const std::uint32_t quoted =
        (block.Equal(',') | block.Equal('"') | block.Equal('\r') | block.Equal('\n')) &
        FirstBytes(padded.size());
    return quoted == 0 ? WritePadded(out, padded) : WriteQuotedCsvField(out, padded);
  }
  return WriteCsvField(out, padded);
}

char* WritePadded(char* out, std::string_view padded) {
  // Up to a block, the copy has a constant size and spills past the text; a longer text is copied
  // exactly.
  std::memcpy(out, padded.data(), padded.size() <= kBlockBytes ? kBlockBytes : padded.size());
  return out + padded.size();
}

void AppendCsvField(std::string& out, std::string_view text) {
  AppendWritten(out, CsvFieldRoom(text.size()),
                [text](char* at) { return WriteCsvField(at, text); });
}

}  // namespace velquora
