// The one UTF-8 writer: the terminal, the printer's UTF-8 charset and the
// scripting output all speak UTF-8.
#pragma once

#include <string>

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

}  // namespace velquora
