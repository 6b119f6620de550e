#include "frontend/scripting/script_text.h"

#include <gtest/gtest.h>

#include <string>

#include "common/utf8.h"
#include "frontend/console/cp437.h"

namespace velquora {
namespace {

// Every character a name can hold, one at a time: taken as the code whose
// glyph it is (ASCII, controls included, as itself), refused when code page
// 437 has none, and given back as the same UTF-8 exactly when its code is
// not a control code's.
TEST(NameCodes, EveryCodePointAsTheCodePageHasIt) {
  int taken = 0;
  for (char32_t code_point = 1; code_point < 0x30000; ++code_point) {
    if (code_point >= 0xD800 && code_point <= 0xDFFF) continue;
    std::string utf8;
    AppendUtf8(utf8, code_point);
    const Result<std::string> converted = NameCodesFromUtf8(utf8);
    const std::string why = converted ? "" : converted.refusal().text;
    const std::string codes = converted ? *converted : "";
    std::optional<std::uint8_t> expected = UnicodeToCp437(code_point);
    if (code_point < 0x80) expected = static_cast<std::uint8_t>(code_point);
    // The check without the codes takes and refuses the same, and tells a
    // control byte from a glyph that stands for a control code.
    const Result<NameTraits> traits = CheckNameUtf8(utf8);
    ASSERT_EQ(traits.ok(), converted.ok()) << std::hex << static_cast<unsigned>(code_point);
    if (!traits) {
      ASSERT_EQ(traits.refusal(), converted.refusal());
    } else {
      const bool control = *expected < 0x20 || *expected == 0x7F;
      ASSERT_EQ(traits->raw_controls, control && code_point < 0x80);
      ASSERT_EQ(traits->control_glyphs, control && code_point >= 0x80);
    }
    ASSERT_EQ(why.empty(), expected.has_value())
        << std::hex << static_cast<unsigned>(code_point) << ": " << why;
    if (!expected) continue;
    ++taken;
    ASSERT_EQ(codes, std::string(1, static_cast<char>(*expected)))
        << std::hex << static_cast<unsigned>(code_point);
    std::string back;
    AppendPrinterUtf8(back, codes);
    ASSERT_EQ(back == utf8, code_point < 0x80 || *expected >= 0x80)
        << std::hex << static_cast<unsigned>(code_point);
  }
  EXPECT_EQ(taken, 127 + 128 + 32);  // ASCII, the upper half, the glyphs of 1-31 and 127
}

TEST(NameCodes, RefusesWhatUtf8Forbids) {
  const std::string invalid[] = {"\x80",
                                 "\xc3",
                                 "\xc0\xaf",
                                 "\xe0\x80\xaf",
                                 "\xed\xa0\x80",
                                 "\xf4\x90\x80\x80",
                                 "\xf8\x88\x80\x80\x80",
                                 "ab\xc3("};
  for (const std::string& text : invalid) {
    SCOPED_TRACE(text);
    const Result<std::string> taken = NameCodesFromUtf8(text);
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.refusal().text, "not valid UTF-8");
  }
}

TEST(JsonString, EscapesQuotesBackslashesAndControls) {
  std::string out;
  AppendJsonString(out, std::string("a\"b\\c\x01\n\x1f\x7f\xc3\xa9~", 12));
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\u0001\\u000a\\u001f\\u007f\xc3\xa9~\"");
}

}  // namespace
}  // namespace velquora
