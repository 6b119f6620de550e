/*
 * Checks the block tests Equal, Within and AtMost against a plain byte-by-byte loop.
 * ExpectEveryTestHolds picks the arguments and runs Mismatch for each, once with ByteBlock and
 * once with WordBlock, so both forms answer to the same expectations. Mismatch reports the first
 * disagreement as text, and an empty string means agreement. FirstBytes is checked by itself.
 */
#include "common/byte_block.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace velquora {
namespace {

// Each test of a block, asked of the form in use and of the form in
// 64-bit words, held against the test itself asked of each byte, with
// every byte value at every place of a block among bytes that vary.
template <typename Block>
std::string Mismatch(const std::function<std::uint32_t(const Block&)>& test,
                     const std::function<bool(std::uint8_t)>& holds) {
  std::array<char, kBlockBytes> bytes{};
  std::uint32_t state = 12345;
  for (std::size_t place = 0; place < kBlockBytes; ++place) {
    for (int value = 0; value < 256; ++value) {
      for (char& byte : bytes) {
        // The fixed seed gives the same bytes on each run. The byte is taken from the top of the
        // state because the low bits of such a generator repeat after a short period.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
      }
      bytes[place] = static_cast<char>(value);
      std::uint32_t expected = 0;
      // Bit k answers for byte k, so a match at byte 3 alone gives 8.
      for (std::size_t k = 0; k < kBlockBytes; ++k)
        expected |= std::uint32_t{holds(static_cast<std::uint8_t>(bytes[k]))} << k;
      const std::uint32_t got = test(Block::Load(bytes.data()));
      if (got != expected) return "byte " + std::to_string(value) + " at " + std::to_string(place);
    }
  }
  return "";
}

template <typename Block>
void ExpectEveryTestHolds() {
  for (const char c : {'\t', '\n', '"', ',', '-', '/', ' ', '\\', '\x7F', '\xC3', '\0'}) {
    SCOPED_TRACE("equal to " + std::to_string(static_cast<std::uint8_t>(c)));
    EXPECT_EQ(
        Mismatch<Block>([c](const Block& b) { return b.Equal(c); },
                        [c](std::uint8_t byte) { return byte == static_cast<std::uint8_t>(c); }),
        "");
  }
  const std::pair<char, char> ranges[] = {{'0', '9'}, {' ', '~'}, {'\x01', '\x01'}, {'A', 'A'}};
  for (const auto& [first, last] : ranges) {
    SCOPED_TRACE("within " + std::to_string(first) + " to " + std::to_string(last));
    EXPECT_EQ(Mismatch<Block>([first, last](const Block& b) { return b.Within(first, last); },
                              [first, last](std::uint8_t byte) {
                                // Bytes compare as unsigned: 0xC3 is 195 and lies above '~', while
                                // as a signed char it would be -61.
                                return byte >= static_cast<std::uint8_t>(first) &&
                                       byte <= static_cast<std::uint8_t>(last);
                              }),
              "");
  }
  // '\x7F' puts the limit right where the top bit changes, and '\0' lets only a zero byte through.
  for (const char last : {'\x1F', '\x7F', '\0', '9'}) {
    SCOPED_TRACE("at most " + std::to_string(last));
    EXPECT_EQ(Mismatch<Block>(
                  [last](const Block& b) { return b.AtMost(last); },
                  [last](std::uint8_t byte) { return byte <= static_cast<std::uint8_t>(last); }),
              "");
  }
}

TEST(ByteBlock, EveryTestHoldsForEveryByteAtEveryPlace) {
  ExpectEveryTestHolds<ByteBlock>();
}

TEST(ByteBlock, TheWordFormHoldsLikewise) {
  ExpectEveryTestHolds<WordBlock>();
}

TEST(ByteBlock, FirstBytes) {
  EXPECT_EQ(FirstBytes(0), 0u);
  // Five low bits set: (1 << 5) - 1 = 31 = 0x1F.
  EXPECT_EQ(FirstBytes(5), 0x1Fu);
  EXPECT_EQ(FirstBytes(kBlockBytes), 0xFFFFu);
}

}  // namespace
}  // namespace velquora
