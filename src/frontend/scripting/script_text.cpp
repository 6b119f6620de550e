#include "frontend/scripting/script_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "common/shown_text.h"
#include "common/utf8.h"
#include "frontend/console/cp437.h"
#include "frontend/console/input_item.h"

namespace velquora {
namespace {

// The code point at `at`, stepping past it; nullopt for what UTF-8 forbids.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at) {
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
  static const std::array<std::uint8_t, 0x100> codes = [] {
    std::array<std::uint8_t, 0x100> table{};
    for (int code = 1; code < 256; ++code) {
      const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(code));
      if (glyph < 0x100) table[glyph] = static_cast<std::uint8_t>(code);
    }
    return table;
  }();
  return codes;
}

std::optional<std::uint8_t> CodeOf(char32_t code_point) {
  if (code_point >= 0x80 && code_point < 0x100) {
    const std::uint8_t code = Latin1Codes()[code_point];
    if (code != 0) return code;
    return std::nullopt;
  }
  return UnicodeToCp437(code_point);
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<std::uint8_t>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

Result<std::string> NameCodesFromUtf8(std::string_view utf8) {
  std::string codes;
  // Most names are ASCII, which are their own codes.
  if (IsAscii(utf8)) codes.assign(utf8);
  for (std::size_t at = codes.size(); at < utf8.size();) {
    if (static_cast<std::uint8_t>(utf8[at]) < 0x80) {
      codes.push_back(utf8[at++]);
      continue;
    }
    const std::optional<char32_t> code_point = NextCodePoint(utf8, at);
    if (!code_point) return Refusal{"not valid UTF-8"};
    const std::optional<std::uint8_t> code = CodeOf(*code_point);
    if (!code) return Refusal{MissingCharacter(*code_point)};
    codes.push_back(static_cast<char>(*code));
  }
  if (codes.size() > kMaxAnswerLength) return Refusal{TooLongForAnAnswer(codes.size())};
  return codes;
}

Result<NameTraits> CheckNameUtf8(std::string_view utf8) {
  NameTraits traits;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < utf8.size(); ++characters) {
    const auto byte = static_cast<std::uint8_t>(utf8[at]);
    if (byte < 0x80) {
      traits.raw_controls = traits.raw_controls || byte < 0x20 || byte == 0x7F;
      ++at;
      continue;
    }
    const std::optional<char32_t> code_point = NextCodePoint(utf8, at);
    if (!code_point) return Refusal{"not valid UTF-8"};
    const std::optional<std::uint8_t> code = CodeOf(*code_point);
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
  text += ' ';
  text += QuotedText(given);
  text += ": ";
  text += why;
  return Refusal{std::move(text)};
}

bool IsPlainAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::string TooLongForAnAnswer(std::size_t characters) {
  return std::to_string(characters) + " characters, over the " + std::to_string(kMaxAnswerLength) +
         " an answer holds";
}

bool SpellsTheSame(std::string_view utf8, std::string_view codes) {
  // Each character outside ASCII became one code; it comes back as its
  // glyph exactly when that code is one from 128 on.
  auto count = [](std::string_view text, std::uint8_t from) {
    return std::count_if(text.begin(), text.end(),
                         [from](char c) { return static_cast<std::uint8_t>(c) >= from; });
  };
  return count(utf8, 0xC0) == count(codes, 0x80);
}

void AppendJsonString(std::string& out, std::string_view utf8) {
  out.push_back('"');
  // Runs of characters that need no escape go out whole.
  std::size_t run = 0;
  for (std::size_t k = 0; k < utf8.size(); ++k) {
    const char c = utf8[k];
    const auto byte = static_cast<std::uint8_t>(c);
    // DEL too: JSON need not escape it, but a terminal that shows the
    // line would take it raw.
    if (c != '"' && c != '\\' && byte >= 0x20 && byte != 0x7f) continue;
    out.append(utf8, run, k - run);
    run = k + 1;
    if (byte >= 0x20 && byte != 0x7f) {
      out.push_back('\\');
      out.push_back(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
      out += escape;
    }
  }
  out.append(utf8, run);
  out.push_back('"');
}

void AppendCsvField(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace velquora
