/*
 * Pins down how text from outside is made fit to show in a message. ShownText is held to a table
 * of exact outputs and then to a property over every byte value, by feeding its output back in.
 * QuotedText and MessageFileName are checked around the length where a text stops being given
 * whole and is cut.
 */
#include "common/shown_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velquora {
namespace {

using namespace std::string_view_literals;

TEST(ShownText, EscapesWhatATerminalWouldObeyAndKeepsPrintableText) {
  struct Case {
    const char* name;
    // A view carries its own length, so the sv literals can hold a NUL: "a\0b"sv is three bytes,
    // where a plain literal would end after the a.
    std::string_view text;
    const char* shown;
  };
  // Expected texts are C++ literals, so "\\033" stands for the four characters \033. Controls
  // below 0x20 come out as a C escape or three octal digits; DEL, invisible characters and
  // malformed UTF-8 come out as hex, byte by byte. A broken sequence takes only its own bytes
  // along: the z after \xe2\x86 stays plain.
  const Case cases[] = {
      {"plain ASCII", "date of birth 1 '13/1/50'", "date of birth 1 '13/1/50'"},
      {"printable UTF-8", "Zoë José ← ☺ 𝄞", "Zoë José ← ☺ 𝄞"},
      {"backslash doubled, so a typed escape differs from the byte", "C:\\x41 \\033",
       "C:\\\\x41 \\\\033"},
      {"OSC title", "\x1b]2;X\x1b\\", "\\033]2;X\\033\\\\"},
      {"C escapes", "\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
      {"other C0 in octal", "\x01\x1f"sv, "\\001\\037"},
      {"NUL", "a\0b"sv, "a\\000b"},
      {"DEL", "x\x7fy", "x\\x7fy"},
      {"C1 CSI, valid UTF-8",
       "\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},
      {"right-to-left override", "a\u202eb", "a\\xe2\\x80\\xaeb"},
      {"byte-order mark", "\ufeffAnn", "\\xef\\xbb\\xbfAnn"},
      {"zero-width space, non-joiner, joiner", "a\u200bb\u200cc\u200dd",
       "a\\xe2\\x80\\x8bb\\xe2\\x80\\x8cc\\xe2\\x80\\x8dd"},
      {"line and paragraph separators", "a\u2028b\u2029", "a\\xe2\\x80\\xa8b\\xe2\\x80\\xa9"},
      {"soft hyphen", "co\u00adop", "co\\xc2\\xadop"},
      {"visible neighbours kept", "\u00ac\u00ae\u200a\u2030\ufefe",
       "\u00ac\u00ae\u200a\u2030\ufefe"},
      {"stray byte", "\xff", "\\xff"},
      {"lone continuation", "\x80z", "\\x80z"},
      {"cut short at the end", "a\xe2\x86", "a\\xe2\\x86"},
      {"cut short by ASCII", "\xe2\x86z", "\\xe2\\x86z"},
      {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"overlong ESC", "\xe0\x80\x9b", "\\xe0\\x80\\x9b"},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"largest code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShownText(c.text), c.shown);
  }
}

// Whatever comes in, what goes out holds no byte below 0x20, no DEL and no
// C1 control, and is valid UTF-8: showing it again changes nothing but its
// backslashes, each doubled once more.
TEST(ShownText, EveryByteValueComesOutSafe) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) {
    all += static_cast<char>(byte);
    // Each value is tried both alone and after 0xC2. With 0x80 to 0xBF that pair is a valid
    // character, C1 controls among them; with other values the 0xC2 is a sequence cut short.
    all += "\xc2";
    all += static_cast<char>(byte);
  }
  const std::string shown = ShownText(all);
  for (const char c : shown) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would fail
    // the check against 0x20.
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 && byte != 0x7f) << static_cast<int>(byte);
  }
  std::string doubled;
  for (const char c : shown)
    doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
  // A second pass that found anything more to escape would add more than doubled backslashes: \033
  // has to become \\033 and nothing else.
  EXPECT_EQ(ShownText(shown), doubled);
}

// Short texts are quoted whole; a long one by its beginning, never cut
// inside a character, and its length.
TEST(QuotedText, WholeWhenShortOtherwiseItsBeginningAndLength) {
  const std::string hundred(100, 'x'), eighty(80, 'x');
  struct Case {
    const char* name;
    std::string text;
    std::string quoted;
  };
  // The limit for quoting whole is 100 bytes, but a longer text keeps at most 80. With 79 x's, the
  // two-byte é would end at byte 81, so it is dropped entirely; with 78 it ends at byte 80 and
  // stays. The length given is that of the whole text in bytes: 79 + 2 + 100 = 181.
  const Case cases[] = {
      {"empty", "", "''"},
      {"short", "pairs.tsv", "'pairs.tsv'"},
      {"as long as is quoted whole", hundred, "'" + hundred + "'"},
      {"one byte longer", hundred + "y", "'" + eighty + "...' (101 bytes)"},
      {"a file name of 100000 bytes", std::string(100000, 'x'),
       "'" + eighty + "...' (100000 bytes)"},
      {"a character across the cut", std::string(79, 'x') + "\u00e9" + hundred,
       "'" + std::string(79, 'x') + "...' (181 bytes)"},
      {"a character ending at the cut", std::string(78, 'x') + "\u00e9" + hundred,
       "'" + std::string(78, 'x') + "\u00e9...' (180 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QuotedText(c.text), c.quoted);
  }
}

// A file name begins its message as cat writes it, but never as a line of
// thousands of bytes.
TEST(MessageFileName, AsItIsWhenShortOtherwiseCut) {
  EXPECT_EQ(MessageFileName("pairs.tsv"), "pairs.tsv");
  // At 100 bytes the name still stands without quotes; they appear only with the cut form.
  EXPECT_EQ(MessageFileName(std::string(100, 'x')), std::string(100, 'x'));
  EXPECT_EQ(MessageFileName(std::string(4096, 'x')),
            "'" + std::string(80, 'x') + "...' (4096 bytes)");
}

}  // namespace
}  // namespace velquora
