// The one text form of a number on screen and printer.
#pragma once

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace velquora {

// A sign position (blank or "-"), at most 7 significant digits, no "0"
// before a leading point, no trailing zeros, E-notation beyond 7 digits:
// 0 -> " 0", 56.66f -> " 56.66", 0.5 -> " .5", 1e7 -> " 1E+07".
std::string NumberText(float value);

// A number as written on screen and printer: its NumberText and one blank.
std::string NumberItem(float value);

// A whole number's decimal digits, written straight into a buffer that has
// room for kMostWholeDigits; returns the end of what was written. For the
// many numbers of the scripting commands' lines, where a general formatter
// costs more than the rest of the line: below 10^8 (every count and date
// there is) the eight digits are made at once in the bytes of a word, with
// no branch on the number's size.
inline constexpr std::size_t kMostWholeDigits = 10;

namespace number_text_detail {

// The eight digits of a number below 10^8, the first in the lowest byte:
// split into two halves of four digits, each into two pairs, each pair into
// two digits, every split done in all lanes by one multiplication.
constexpr std::uint64_t EightDigits(std::uint32_t value) {
  const std::uint64_t halves = value / 10000 | std::uint64_t{value % 10000} << 32;
  const std::uint64_t hundreds = (halves * 10486 >> 20) & 0x0000007F0000007F;  // /100 below 10^4
  const std::uint64_t pairs = hundreds | (halves - hundreds * 100) << 16;
  const std::uint64_t tens = (pairs * 103 >> 10) & 0x000F000F000F000F;  // /10 below 100
  return (tens | (pairs - tens * 10) << 8) + 0x3030303030303030;
}

}  // namespace number_text_detail

inline char* WriteWhole(char* out, std::uint32_t value) {
  if (value >= 100000000) return std::to_chars(out, out + kMostWholeDigits, value).ptr;
  std::size_t size = 1;
  for (std::uint32_t power = 10; power <= 10000000; power *= 10)
    size += value >= power ? 1 : 0;
  std::uint64_t digits = number_text_detail::EightDigits(value) >> (8 * (8 - size));
  if constexpr (std::endian::native == std::endian::big) digits = __builtin_bswap64(digits);
  std::memcpy(out, &digits, sizeof digits);
  return out + size;
}

}  // namespace velquora
