// The one UTF-8 writer, and the rules of UTF-8 for its readers: the
// terminal, the printer's UTF-8 charset and the scripting commands all speak
// it. The keyboard decodes a byte at a time; whole strings are decoded here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velquora {

// Appends the UTF-8 bytes of a code point (one to four).
inline void AppendUtf8(std::string& out, char32_t code_point) {
  auto put = [&out](unsigned value) { out.push_back(static_cast<char>(value)); };
  const unsigned cp = code_point;
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
}

inline constexpr bool IsUtf8Continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// What a lead byte says by its form alone: the length of its sequence and
// the bits of the value it carries. Length 0 for a byte that leads nothing (a
// continuation, F8-FF). C0, C1 and F5-F7 have a form, but every sequence
// they lead is refused by IsUtf8Scalar (overlong, or beyond U+10FFFF).
struct Utf8Lead {
  int length = 0;
  char32_t bits = 0;
};
inline constexpr Utf8Lead Utf8LeadOf(unsigned char lead) {
  if (lead < 0x80) return {1, lead};
  if (lead >= 0xC0 && lead <= 0xDF) return {2, lead & 0x1Fu};
  if (lead >= 0xE0 && lead <= 0xEF) return {3, lead & 0x0Fu};
  if (lead >= 0xF0 && lead <= 0xF7) return {4, lead & 0x07u};
  return {};
}

// Whether `value`, read from a sequence of `length` bytes (1 to 4), is what
// UTF-8 allows: no overlong form, no surrogate, nothing beyond U+10FFFF. A
// terminal may decode the others in ways of its own.
inline constexpr bool IsUtf8Scalar(char32_t value, int length) {
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  return value >= kSmallest[length] && value <= 0x10FFFF && !surrogate;
}

struct Utf8Char {
  char32_t code_point = 0;
  std::size_t length = 0;
};

// The character the text starts with; nullopt when its first bytes are no
// valid sequence (cut short ones included).
inline constexpr std::optional<Utf8Char> DecodeUtf8(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const Utf8Lead lead = Utf8LeadOf(static_cast<unsigned char>(text[0]));
  const auto length = static_cast<std::size_t>(lead.length);
  if (length == 0 || text.size() < length) return std::nullopt;
  char32_t value = lead.bits;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!IsUtf8Continuation(byte)) return std::nullopt;
    value = (value << 6) | (byte & 0x3F);
  }
  if (!IsUtf8Scalar(value, lead.length)) return std::nullopt;
  return Utf8Char{value, length};
}

}  // namespace velquora
