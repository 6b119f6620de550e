/*
 * Translates between one-byte character codes and Unicode through a single table computed at
 * compile time. Going from code to glyph is a plain index into that table; going back is a binary
 * search in a sorted copy, built by the first lookup that needs it. The two string functions take
 * the forward path code by code and differ below 128, where one draws glyphs and the other passes
 * the byte through.
 */
#include "frontend/console/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/utf8.h"

namespace velquora {
namespace {

// The glyph of every code as the PC draws it. 0 is drawn as a blank; 1-31 and
// 127 are the PC's symbols, never control functions, because a typed name may
// hold such characters and the screen must show them, not obey them.
constexpr std::array<char32_t, 256> MakeGlyphs() {
  constexpr std::array<char32_t, 32> kLow = {
      0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0-7
      0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 8-15
      0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16-23
      0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 24-31
  };
  constexpr std::array<char32_t, 128> kHigh = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128-135
      0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136-143
      0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144-151
      0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152-159
      0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160-167
      0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168-175
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176-183
      0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184-191
      0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192-199
      0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200-207
      0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208-215
      0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216-223
      0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224-231
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232-239
      0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240-247
      0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248-255
  };
  std::array<char32_t, 256> glyphs{};
  for (int code = 0; code < 32; ++code)
    glyphs[code] = kLow[code];
  for (int code = 32; code < 127; ++code)
    glyphs[code] = static_cast<char32_t>(code);
  glyphs[127] = 0x2302;
  // Code 130 reads kHigh[2], 0x00E9, so kHigh has to stay in code order without gaps.
  for (int code = 128; code < 256; ++code)
    glyphs[code] = kHigh[code - 128];
  return glyphs;
}

constexpr std::array<char32_t, 256> kGlyphs = MakeGlyphs();

using ReverseEntry = std::pair<char32_t, std::uint8_t>;

// Glyph to code, sorted by glyph. Code 0 is left out: its blank belongs to 32.
std::array<ReverseEntry, 255> MakeReverse() {
  std::array<ReverseEntry, 255> reverse{};
  for (int code = 1; code < 256; ++code) {
    // Code c sits at index c - 1 until the sort, which is why 255 entries are enough for codes 1
    // to 255.
    reverse[code - 1] = {kGlyphs[code], static_cast<std::uint8_t>(code)};
  }
  // Pairs compare by glyph first and by code second, the order that the binary search in
  // UnicodeToCp437 relies on.
  std::sort(reverse.begin(), reverse.end());
  return reverse;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t code) {
  return kGlyphs[code];
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t code_point) {
  // Control bytes reach the program as keys; no glyph stands for them.
  if (code_point < 0x20 || code_point == 0x7F) return std::nullopt;
  static const std::array<ReverseEntry, 255> kReverse = MakeReverse();
  // The probe's code 0 is below every stored code, so the search stops at the glyph's entry and
  // not past it.
  auto it = std::lower_bound(kReverse.begin(), kReverse.end(), ReverseEntry{code_point, 0});
  // A missing glyph leaves the search at the next larger one: U+20AC stops at 0x2190, code 27, and
  // the equality test turns it down.
  if (it == kReverse.end() || it->first != code_point) return std::nullopt;
  return it->second;
}

std::string Cp437ToUtf8(std::string_view codes) {
  std::string out;
  out.reserve(codes.size());
  for (char code : codes)
    AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(code)));
  return out;
}

void AppendPrinterUtf8(std::string& out, std::string_view codes) {
  for (char code : codes) {
    // A plain char may be signed; code 130 would then compare as -126, pass the test below and go
    // out as a raw byte that is not valid UTF-8.
    const auto value = static_cast<std::uint8_t>(code);
    if (value < 0x80) {
      out.push_back(code);
    } else {
      AppendUtf8(out, Cp437ToUnicode(value));
    }
  }
}

}  // namespace velquora
