// Text at the edges of the scripting commands: names arrive from the command
// line and from batch input as UTF-8 and become code-page-437 codes, the
// program's own characters, so that they count columns as the dialog's names
// do; on the way out they become UTF-8 again, and JSON strings.
#pragma once

#include <string>
#include <string_view>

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

// Why a text of this many characters cannot be typed at a prompt.
std::string TooLongForAnAnswer(std::size_t characters);

// Whether AppendPrinterUtf8 gives `codes`, made from `utf8`, back as those
// very bytes: true unless a glyph stood for a control code (U+263A for 1).
bool SpellsTheSame(std::string_view utf8, std::string_view codes);

// A JSON string of UTF-8 text, quotes included, escaped as JSON requires,
// and DEL as \u007f, so that no control byte is left raw.
void AppendJsonString(std::string& out, std::string_view utf8);

// A CSV field (RFC 4180): as it stands, or in double quotes, each quote in
// it doubled, when it holds a comma, a quote or a line end.
void AppendCsvField(std::string& out, std::string_view text);

}  // namespace velquora
