/*
 * Pins the conversions between code page 437 codes, Unicode code points and UTF-8 text. Sample
 * codes are checked one way, codes 1 to 255 both ways, then the encoder at each byte length, and
 * last a whole string that needs both steps.
 */
#include "frontend/console/cp437.h"

#include <gtest/gtest.h>

#include <set>

#include "common/utf8.h"

namespace velquora {
namespace {

TEST(Cp437, GlyphsOfEachRange) {
  struct Case {
    // An int, so that a failing trace prints the number; a std::uint8_t would print as a
    // character.
    int code;
    char32_t glyph;
  };
  const Case cases[] = {
      {0, U' '},        {1, U'\u263A'},   {7, U'\u2022'},   {13, U'\u266A'},  {31, U'\u25BC'},
      {32, U' '},       {65, U'A'},       {126, U'~'},      {127, U'\u2302'}, {128, U'\u00C7'},
      {130, U'\u00E9'}, {158, U'\u20A7'}, {164, U'\u00F1'}, {176, U'\u2591'}, {225, U'\u00DF'},
      {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(c.code)), c.glyph);
  }
}

// Every code but 0 has a glyph of its own, and the reverse table finds it, so
// what the keyboard decodes is what the screen shows.
TEST(Cp437, EveryCodeFromOneRoundTripsThroughItsGlyph) {
  std::set<char32_t> seen;
  for (int code = 1; code < 256; ++code) {
    SCOPED_TRACE(code);
    char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(seen.insert(glyph).second) << "glyph used twice";
    EXPECT_EQ(UnicodeToCp437(glyph), std::optional<std::uint8_t>(code));
  }
  // Codes 0 and 32 both draw a blank, so the reverse lookup has to settle on one: 32.
  EXPECT_EQ(UnicodeToCp437(U' '), std::optional<std::uint8_t>(32));
}

TEST(Cp437, CodePointsWithoutACodeAreRefused) {
  // U+007F is refused although code 127 exists, because that code's glyph is U+2302.
  for (char32_t cp : {U'\0', U'\t', U'\r', U'\x1B', U'\x1F', U'\x7F', U'\u0080', U'\u00C3',
                      U'\u20AC', U'\U0001F600', U'\uFFFD'}) {
    SCOPED_TRACE(static_cast<unsigned>(cp));
    EXPECT_EQ(UnicodeToCp437(cp), std::nullopt);
  }
}

TEST(Cp437, Utf8EncodingOfEachLength) {
  struct Case {
    char32_t cp;
    std::string bytes;
  };
  const Case cases[] = {
      {U'A', "A"},
      {U'\u00E9', "\xC3\xA9"},
      {U'\u07FF', "\xDF\xBF"},
      {U'\u263A', "\xE2\x98\xBA"},
      {U'\uFFFF', "\xEF\xBF\xBF"},
      {U'\U0001F600', "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.cp));
    // Starts non-empty to prove that the bytes are appended and do not replace the text.
    std::string out = "x";
    AppendUtf8(out, c.cp);
    EXPECT_EQ(out, "x" + c.bytes);
  }
}

TEST(Cp437, StringOfCodesToUtf8) {
  // The explicit length keeps the code 0 inside the string, which comes out as a blank.
  EXPECT_EQ(Cp437ToUtf8(std::string("a\x01\x82\0z", 5)), "a\xE2\x98\xBA\xC3\xA9 z");
  EXPECT_EQ(Cp437ToUtf8(""), "");
}

}  // namespace
}  // namespace velquora
