// Sixteen bytes of text tested at once, each test's answer a mask with bit
// k for byte k: how the batch reads its dates and names in place of a
// branch on every byte, which text of many forms would mispredict at every
// change of form. SSE2 where the processor has it (every x86-64), else the
// same tests in two 64-bit words, which are also what the vector form is
// tested against.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velquora {

inline constexpr std::size_t kBlockBytes = 16;

// Loads eight bytes, the first as the lowest.
inline std::uint64_t LoadLittleWord(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The tests in 64-bit words: each byte's answer in its high bit, gathered
// into the mask at the end.
class WordBlock {
 public:
  // Sixteen bytes from `at`, which must all be readable.
  static WordBlock Load(const char* at) { return {LoadLittleWord(at), LoadLittleWord(at + 8)}; }
  // The bytes that are `c`; those from `first` to `last`, ASCII characters
  // from 1 to 126.
  std::uint32_t Equal(char c) const { return Mask(EqualBytes(low_, c), EqualBytes(high_, c)); }
  std::uint32_t Within(char first, char last) const {
    return Mask(WithinBytes(low_, first, last), WithinBytes(high_, first, last));
  }
  // The bytes up to `last` (an ASCII character), as unsigned bytes: none
  // from 0x80 on.
  std::uint32_t AtMost(char last) const {
    return Mask(AtMostBytes(low_, last), AtMostBytes(high_, last));
  }

 private:
  static constexpr std::uint64_t kEachByte = 0x0101010101010101;
  static constexpr std::uint64_t kHighBits = kEachByte * 0x80;
  static constexpr std::uint64_t kLowBits = kEachByte * 0x7F;

  WordBlock(std::uint64_t low, std::uint64_t high) : low_(low), high_(high) {}

  // A byte's low seven bits plus 0x7F carry into its high bit unless all
  // are 0: a byte is `c` when that and its own high bit are clear of the
  // difference.
  static constexpr std::uint64_t EqualBytes(std::uint64_t word, char c) {
    const std::uint64_t differ = word ^ (kEachByte * static_cast<std::uint8_t>(c));
    return ~(((differ & kLowBits) + kLowBits) | differ) & kHighBits;
  }
  // Adding 0x80 - n to a byte's low seven bits carries into its high bit
  // exactly when they are at least n.
  static constexpr std::uint64_t WithinBytes(std::uint64_t word, char first, char last) {
    const std::uint64_t low = word & kLowBits;
    const std::uint64_t from_first = low + kEachByte * (0x80 - static_cast<std::uint8_t>(first));
    const std::uint64_t past_last = low + kEachByte * (0x7F - static_cast<std::uint8_t>(last));
    return from_first & ~past_last & ~word & kHighBits;
  }
  // A byte below 0x80 whose low seven bits do not carry past `last`.
  static constexpr std::uint64_t AtMostBytes(std::uint64_t word, char last) {
    const std::uint64_t past_last =
        (word & kLowBits) + kEachByte * (0x7F - static_cast<std::uint8_t>(last));
    return ~(past_last | word) & kHighBits;
  }
  // The high bits of the bytes of each word, as bits 0 to 7 and 8 to 15.
  static constexpr std::uint32_t Mask(std::uint64_t low, std::uint64_t high) {
    constexpr std::uint64_t kGather = 0x0102040810204080;
    return static_cast<std::uint32_t>(((low >> 7) * kGather) >> 56) |
           static_cast<std::uint32_t>(((high >> 7) * kGather) >> 56) << 8;
  }

  std::uint64_t low_;
  std::uint64_t high_;
};

#if defined(__SSE2__)
// The same tests, one instruction each.
class VectorBlock {
 public:
  static VectorBlock Load(const char* at) {
    return VectorBlock(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
  }
  std::uint32_t Equal(char c) const { return Mask(_mm_cmpeq_epi8(bytes_, _mm_set1_epi8(c))); }
  // Signed comparisons, which hold for ASCII bounds: a byte from 0x80 on is
  // negative, below any of them.
  std::uint32_t Within(char first, char last) const {
    const __m128i from_first = _mm_cmpgt_epi8(bytes_, _mm_set1_epi8(static_cast<char>(first - 1)));
    const __m128i to_last = _mm_cmplt_epi8(bytes_, _mm_set1_epi8(static_cast<char>(last + 1)));
    return Mask(_mm_and_si128(from_first, to_last));
  }
  // The bytes that the unsigned minimum leaves as they are.
  std::uint32_t AtMost(char last) const {
    return Mask(_mm_cmpeq_epi8(_mm_min_epu8(bytes_, _mm_set1_epi8(last)), bytes_));
  }

 private:
  explicit VectorBlock(__m128i bytes) : bytes_(bytes) {}
  static std::uint32_t Mask(__m128i answers) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(answers));
  }

  __m128i bytes_;
};
using ByteBlock = VectorBlock;
#else
using ByteBlock = WordBlock;
#endif

// The mask of the first `size` bytes of a block, `size` up to kBlockBytes.
constexpr std::uint32_t FirstBytes(std::size_t size) {
  return (std::uint32_t{1} << size) - 1;
}

}  // namespace velquora
