/*
 * Runs a table of byte strings through DecodeUtf8 and sends each accepted code point back through
 * AppendUtf8, expecting the original bytes again. A row whose code_point is nullopt ends at the
 * refusal and skips that round trip.
 */
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velquora {
namespace {

// The whole-string decoder against the rules: what it accepts comes back as
// it was written, and what UTF-8 forbids is refused at its first byte.
TEST(Utf8Test, DecodesValidSequencesAndRefusesWhatUtf8Forbids) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<char32_t> code_point;  // nullopt: refused
  };
  const Case cases[] = {
      {"ASCII", "A", U'A'},
      {"two bytes", "\xc3\xa9", U'\u00e9'},
      {"three bytes", "\xe2\x94\x80", U'\u2500'},
      {"four bytes, the last code point", "\xf4\x8f\xbf\xbf", U'\U0010ffff'},
      {"overlong two bytes", "\xc0\xae", std::nullopt},
      {"overlong three bytes", "\xe0\x80\xaf", std::nullopt},
      {"overlong four bytes", "\xf0\x82\x82\xac", std::nullopt},
      {"surrogate", "\xed\xa0\x80", std::nullopt},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", std::nullopt},
      {"F5 lead", "\xf5\x80\x80\x80", std::nullopt},
      {"F8 lead", "\xf8\x88\x80\x80\x80", std::nullopt},
      {"stray continuation", "\x80", std::nullopt},
      {"cut short", "\xe2\x94", std::nullopt},
      {"continuation missing", "\xe2(\x80", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The added "z" gives each sequence a following byte, so the length check shows that decoding
    // stops at the end of its own sequence. In the "cut short" row the "z" stands where the third
    // byte belongs.
    const std::optional<Utf8Char> decoded = DecodeUtf8(c.bytes + "z");
    ASSERT_EQ(decoded.has_value(), c.code_point.has_value());
    if (!decoded) continue;
    EXPECT_EQ(decoded->code_point, *c.code_point);
    EXPECT_EQ(decoded->length, c.bytes.size());
    std::string written;
    AppendUtf8(written, decoded->code_point);
    EXPECT_EQ(written, c.bytes);
  }
  // Checked apart from the table, because the loop appends "z" and so never passes an empty text.
  EXPECT_EQ(DecodeUtf8(""), std::nullopt);
}

}  // namespace
}  // namespace velquora
