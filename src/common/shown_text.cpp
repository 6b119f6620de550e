#include "common/shown_text.h"

#include <cstddef>
#include <cstdint>

namespace velquora {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// One valid UTF-8 sequence at the start of a text: its code point and length.
struct Decoded {
  char32_t code_point = 0;
  std::size_t length = 0;  // 0: the first byte starts no valid sequence
};

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Overlong forms, surrogates and code points past U+10FFFF are invalid, as
// are sequences cut short: a terminal may decode those in ways of its own.
Decoded DecodeUtf8(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t code_point = 0;
  char32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code_point = lead & 0x1F, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code_point = lead & 0x0F, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code_point = lead & 0x07, lowest = 0x10000;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!IsContinuation(byte)) return {};
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  if (code_point < lowest || surrogate || code_point > 0x10FFFF) return {};
  return {code_point, length};
}

// Code points that change how a terminal lays out what follows them rather
// than showing a glyph: the C1 controls (U+009B is CSI to some terminals)
// and the bidirectional marks, overrides and isolates, which can make a line
// read otherwise than it is.
bool IsInvisibleControl(char32_t code_point) {
  return (code_point >= 0x80 && code_point <= 0x9F) || code_point == 0x061C ||
         code_point == 0x200E || code_point == 0x200F ||
         (code_point >= 0x202A && code_point <= 0x202E) ||
         (code_point >= 0x2066 && code_point <= 0x2069);
}

void AppendHex(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

void AppendControl(std::string& out, unsigned char byte) {
  constexpr std::string_view kNamed = "abtnvfr";  // for 7 (BEL) to 13 (CR)
  out += '\\';
  if (byte >= 7 && byte <= 13) {
    out += kNamed[byte - 7];
    return;
  }
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

void AppendShown(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  while (!text.empty()) {
    const Decoded decoded = DecodeUtf8(text);
    const std::size_t length = decoded.length == 0 ? 1 : decoded.length;
    const std::string_view piece = text.substr(0, length);
    text.remove_prefix(length);
    if (decoded.length == 0 || decoded.code_point == 0x7F ||
        IsInvisibleControl(decoded.code_point)) {
      for (const char byte : piece)
        AppendHex(out, static_cast<unsigned char>(byte));
    } else if (decoded.code_point < 0x20) {
      AppendControl(out, static_cast<unsigned char>(piece[0]));
    } else {
      out += piece;
    }
  }
}

}  // namespace velquora
