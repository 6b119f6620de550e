// The program's character set, code page 437: one code 0-255 per character,
// one screen cell, one printer byte. The terminal speaks UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velquora {

// The code point of the glyph the PC shows for a code: 32-126 as ASCII, the
// PC's symbols for 1-31 and 127, the standard mapping for 128-255, and a
// blank for 0.
char32_t Cp437ToUnicode(std::uint8_t code);

// The code whose glyph is this code point, if code page 437 holds it. ASCII
// 32-126 map to themselves; control code points (below 32, 127) have none:
// the keyboard decodes those bytes as keys, never through this table.
std::optional<std::uint8_t> UnicodeToCp437(char32_t code_point);

// The glyphs of a string of codes, in UTF-8.
std::string Cp437ToUtf8(std::string_view codes);

// Codes as a printer, a spooler or a text file takes them in UTF-8: below
// 128 the byte itself (a control code stays the control it is: CR, LF, or
// one the user typed), from 128 on the glyph.
void AppendPrinterUtf8(std::string& out, std::string_view codes);

}  // namespace velquora
