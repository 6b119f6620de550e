#include "common/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/real.h"

namespace velquora {
namespace {

TEST(NumberText, Examples) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {91.0f, " 91"},
      {100.0f, " 100"},
      {56.66f, " 56.66"},
      {33.33f, " 33.33"},
      {0.5f, " .5"},
      {StoreSingle(2.0 / 3.0), " .6666667"},
      {0.0000001f, " .0000001"},
      {0.00000015f, " 1.5E-07"},
      {0.01234567f, " 1.234567E-02"},
      {1234567.0f, " 1234567"},
      {1000000.0f, " 1000000"},
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {-2.5f, "-2.5"},
      {9999999.0f, " 9999999"},
      {99999999.0f, " 1E+08"},  // seven nines carry over into a new digit
      {0.1f, " .1"},
      {123.456f, " 123.456"},
      {FLT_MAX, " 3.402823E+38"},
      {-FLT_MAX, "-3.402823E+38"},
      {FLT_MIN, " 1.175494E-38"},
      {std::bit_cast<float>(std::uint32_t{1}), " 1.401298E-45"},  // smallest subnormal
      // Ties round half up, not to even.
      {12345665.0f, " 1.234567E+07"},
      {16777205.0f, " 1.677721E+07"},
      // An 8th digit 4 followed by a run of nines still rounds down: only the
      // 8th digit decides (7.4242534999968802e-29, 1.0569934999998620e-32).
      {std::bit_cast<float>(std::uint32_t{0x10BC3A29}), " 7.424253E-29"},
      {std::bit_cast<float>(std::uint32_t{0x0A5B876A}), " 1.056993E-32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NumberText(c.value), c.text);
  }
}

// The reference of this test: the exact decimal value of a single by
// big-integer arithmetic on its mantissa and power of two, then both
// roundings done on whole numbers.
class BigDecimal {
 public:
  explicit BigDecimal(std::uint64_t value) {
    while (value > 0) {
      limbs_.push_back(static_cast<std::uint32_t>(value % kBase));
      value /= kBase;
    }
  }
  void Multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    while (carry > 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }
  std::size_t DigitCount() const {
    return std::to_string(limbs_.back()).size() + 9 * (limbs_.size() - 1);
  }
  // The first `count` digits, zeros filled in past the last one: only the
  // limbs they come from are spelt out.
  std::string LeadingDigits(std::size_t count) const {
    std::string text = std::to_string(limbs_.back());
    for (std::size_t i = limbs_.size() - 1; i-- > 0 && text.size() < count;) {
      std::string limb = std::to_string(limbs_[i]);
      text += std::string(9 - limb.size(), '0') + limb;
    }
    text.resize(count, '0');
    return text;
  }
  std::string Digits() const { return LeadingDigits(DigitCount()); }

 private:
  static constexpr std::uint64_t kBase = 1000000000;
  std::vector<std::uint32_t> limbs_;
};

// base^count for base 2 or 5 and every count a single needs (2^104 for the
// largest, 5^149 for the smallest), each power made from the one before by
// one multiplication, once for the whole run.
const BigDecimal& PowerOf(std::uint32_t base, int count) {
  static const auto powers = [] {
    std::vector<BigDecimal> twos(1, BigDecimal(1));
    std::vector<BigDecimal> fives(1, BigDecimal(1));
    for (int k = 1; k <= 149; ++k) {
      twos.push_back(twos.back());
      twos.back().Multiply(2);
      fives.push_back(fives.back());
      fives.back().Multiply(5);
    }
    return std::pair{twos, fives};
  }();
  return (base == 2 ? powers.first : powers.second).at(static_cast<std::size_t>(count));
}

struct Expected {
  std::string digits;  // no trailing zeros
  int exponent;        // value = 0.digits x 10^exponent
};

Expected Reference(float value) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(std::fabs(value));
  std::uint32_t mantissa = bits & 0x7FFFFF;
  int biased = static_cast<int>(bits >> 23);
  if (biased > 0) mantissa |= 0x800000;
  int power2 = (biased > 0 ? biased : 1) - 150;  // value = mantissa x 2^power2

  // m 2^-j = m 5^j / 10^j
  BigDecimal number = power2 >= 0 ? PowerOf(2, power2) : PowerOf(5, -power2);
  number.Multiply(mantissa);
  const int power10 = std::min(power2, 0);
  int exponent = static_cast<int>(number.DigitCount()) + power10;

  std::uint64_t first17 = std::stoull(number.LeadingDigits(17));
  std::uint64_t rounded16 = (first17 + 5) / 10;
  if (rounded16 == 10000000000000000) rounded16 /= 10, ++exponent;
  std::uint64_t rounded7 = (rounded16 + 500000000) / 1000000000;
  if (rounded7 == 10000000) rounded7 /= 10, ++exponent;

  std::string digits = std::to_string(rounded7);
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();
  return {digits, exponent};
}

// The reference's own check, against values worked out elsewhere: powers
// from its table, a product, and the digits of a few singles.
TEST(NumberTextReference, AgreesWithKnownValues) {
  EXPECT_EQ(PowerOf(2, 104).Digits(), "20282409603651670423947251286016");
  EXPECT_EQ(PowerOf(5, 149).DigitCount(), 105u);
  EXPECT_EQ(PowerOf(5, 149).LeadingDigits(17), "14012984643248170");
  EXPECT_EQ(PowerOf(5, 149).Digits().substr(100), "03125");
  BigDecimal product = PowerOf(5, 27);
  product.Multiply(7);
  EXPECT_EQ(product.Digits(), "52154064178466796875");
  EXPECT_EQ(BigDecimal(1234).LeadingDigits(6), "123400");

  struct Case {
    float value;
    const char* digits;
    int exponent;
  };
  const Case cases[] = {
      {std::bit_cast<float>(std::uint32_t{1}), "1401298", -44},  // 1.40129846432e-45
      {FLT_MAX, "3402823", 39},                                  // 3.40282346639e+38
      {0.1f, "1", 0},                                            // 0.100000001490116
      {56.66f, "5666", 2},                                       // 56.6599998474121
      {1.0f, "1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    const Expected expected = Reference(c.value);
    EXPECT_EQ(expected.digits, c.digits);
    EXPECT_EQ(expected.exponent, c.exponent);
  }
}

// Reads a number text back into its digits and power of ten, checking the
// spelling rules on the way: sign position, no "0" before the point, no
// trailing zeros, a two-digit signed exponent.
::testing::AssertionResult Matches(const std::string& text, float value) {
  auto fail = [&](const char* why) {
    return ::testing::AssertionFailure() << why << ": \"" << text << "\" for " << value;
  };
  if (text.empty() || text[0] != (value < 0 ? '-' : ' ')) return fail("sign position");
  std::string body = text.substr(1);
  Expected got;
  std::size_t e_pos = body.find('E');
  bool scientific = e_pos != std::string::npos;
  if (scientific) {
    std::string exponent = body.substr(e_pos + 1);
    if (exponent.size() != 3 || (exponent[0] != '+' && exponent[0] != '-')) return fail("exponent");
    body.resize(e_pos);
    if (body.size() == 2 || (body.size() > 2 && body[1] != '.')) return fail("mantissa");
    got.digits = body.substr(0, 1) + (body.size() > 2 ? body.substr(2) : "");
    got.exponent = std::atoi(exponent.c_str()) + 1;
  } else {
    std::size_t point = body.find('.');
    std::string whole = body.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : body.substr(point + 1);
    if (!whole.empty() && whole[0] == '0') return fail("leading zero");
    std::size_t zeros = whole.empty() ? fraction.find_first_not_of('0') : 0;
    got.digits = whole + fraction.substr(zeros);
    got.exponent = whole.empty() ? -static_cast<int>(zeros) : static_cast<int>(whole.size());
    if (!fraction.empty() && fraction.back() == '0') return fail("trailing zero");
  }
  if (got.digits.find_first_not_of("0123456789") != std::string::npos) return fail("digit");
  std::string significant = got.digits;
  while (significant.size() > 1 && significant.back() == '0')
    significant.pop_back();
  if (scientific && significant != got.digits) return fail("trailing zero");

  Expected want = Reference(value);
  if (significant != want.digits || got.exponent != want.exponent) {
    return fail("digits") << ", want 0." << want.digits << "E" << want.exponent;
  }
  int k = want.exponent - static_cast<int>(want.digits.size());
  if (scientific != !(std::abs(k) <= 7 && want.exponent <= 7)) return fail("notation");
  return ::testing::AssertionSuccess();
}

TEST(NumberText, EveryHundredthUpTo1000AgreesWithTheReference) {
  for (int n = 1; n <= 100000; ++n) {
    std::string typed = std::to_string(n / 100) + "." + std::to_string(100 + n % 100).substr(1);
    float value = std::strtof(typed.c_str(), nullptr);  // the nearest single
    ASSERT_TRUE(Matches(NumberText(value), value));
    ASSERT_TRUE(Matches(NumberText(-value), -value));
  }
}

TEST(NumberText, RandomBitPatternsAgreeWithTheReference) {
  std::mt19937 random(20240611);
  int checked = 0;
  while (checked < 200000) {
    float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (!std::isfinite(value) || value == 0) continue;
    ASSERT_TRUE(Matches(NumberText(value), value));
    ++checked;
  }
}

TEST(NumberText, ExtremesAndSubnormalsAgreeWithTheReference) {
  const std::uint32_t patterns[] = {
      0x00000001, 0x00000002, 0x00000003, 0x000003FF, 0x00012345, 0x007FFFFF,  // subnormals
      0x00800000, 0x00800001, 0x7F7FFFFF, 0x7F7FFFFE, 0x3F7FFFFF, 0x3F800001,
  };
  for (std::uint32_t bits : patterns) {
    float value = std::bit_cast<float>(bits);
    SCOPED_TRACE(bits);
    EXPECT_TRUE(Matches(NumberText(value), value));
    EXPECT_TRUE(Matches(NumberText(-value), -value));
  }
}

// The digits written at once, against the standard library's, on every
// number below 10^6, on every value of each half of eight digits beside
// either end of the other's (each half is made apart from the other), and
// at every change of length up to the largest.
TEST(WriteWhole, WritesTheDigitsOfEveryNumber) {
  std::vector<std::uint32_t> values;
  for (std::uint32_t value = 0; value < 1000000; ++value)
    values.push_back(value);
  for (std::uint32_t half = 0; half < 10000; ++half) {
    for (const std::uint32_t other : {0u, 1u, 9998u, 9999u}) {
      values.push_back(half * 10000 + other);
      values.push_back(other * 10000 + half);
    }
  }
  for (std::uint64_t power = 10; power <= 1000000000; power *= 10) {
    for (const std::uint64_t value : {power - 1, power, power + 1})
      values.push_back(static_cast<std::uint32_t>(value));
  }
  values.push_back(4294967295u);
  std::size_t wrong = 0;
  std::string first;
  for (const std::uint32_t value : values) {
    char text[kMostWholeDigits] = {};
    const std::string written(text, WriteWhole(text, value));
    if (written == std::to_string(value)) continue;
    if (wrong++ == 0) first = std::to_string(value) + " written " + written;
  }
  EXPECT_EQ(wrong, 0u) << "first: " << first;
}

}  // namespace
}  // namespace velquora
