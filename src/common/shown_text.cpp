#include "common/shown_text.h"

#include <cstddef>
#include <optional>

#include "common/utf8.h"

namespace velquora {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Code points that change how a terminal lays out what follows them rather
// than showing a glyph: the C1 controls (U+009B is CSI to some terminals)
// and the bidirectional marks, overrides and isolates, which can make a line
// read otherwise than it is; and the format characters that show nothing
// or break the line where none is seen: the soft hyphen, the zero-width
// space, non-joiner and joiner, the line and paragraph separators, and the
// byte-order mark (a file's first bytes, quoted in a refusal).
bool IsInvisibleControl(char32_t code_point) {
  return (code_point >= 0x80 && code_point <= 0x9F) || code_point == 0xAD || code_point == 0x061C ||
         (code_point >= 0x200B && code_point <= 0x200F) || code_point == 0x2028 ||
         code_point == 0x2029 || (code_point >= 0x202A && code_point <= 0x202E) ||
         (code_point >= 0x2066 && code_point <= 0x2069) || code_point == 0xFEFF;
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
    const std::optional<Utf8Char> decoded = DecodeUtf8(text);
    const std::size_t length = decoded ? decoded->length : 1;
    const std::string_view piece = text.substr(0, length);
    text.remove_prefix(length);
    if (!decoded || decoded->code_point == 0x7F || IsInvisibleControl(decoded->code_point)) {
      for (const char byte : piece)
        AppendHex(out, static_cast<unsigned char>(byte));
    } else if (decoded->code_point < 0x20) {
      AppendControl(out, static_cast<unsigned char>(piece[0]));
    } else if (decoded->code_point == '\\') {
      out += "\\\\";
    } else {
      out += piece;
    }
  }
}

std::string QuotedText(std::string_view text) {
  if (text.size() <= kMostQuotedWhole) {
    std::string quoted = "'";
    quoted += text;
    return quoted += '\'';
  }
  // Cut before the character that the beginning would split.
  std::size_t cut = kQuotedBeginning;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80 &&
         kQuotedBeginning - cut < 3)
    --cut;
  std::string quoted = "'";
  quoted += text.substr(0, cut);
  quoted += "...' (";
  quoted += std::to_string(text.size());
  return quoted += " bytes)";
}

std::string MessageFileName(std::string_view name) {
  return name.size() <= kMostQuotedWhole ? std::string(name) : QuotedText(name);
}

}  // namespace velquora
