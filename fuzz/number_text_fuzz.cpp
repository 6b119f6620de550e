// Every single-precision bit pattern through NumberText.
//
// The text must follow the number grammar (a sign position, then digits with
// at most one point and no "0" before a leading point and no trailing zeros
// after it, or one digit, an optional point and digits, "E", a sign and two
// digits), hold at most 7 significant digits, use E-notation exactly where
// the fixed form would need more than 7 places either side, and read back
// as the value shortened to 16 significant digits and then to 7, each time
// looking only at the next digit. The reference takes the exact expansion
// from printf and does the two shortenings in integer arithmetic.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/number_text.h"
#include "fuzz_check.h"

namespace velquora::fuzz {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The value rounded the program's way: digits as a whole number times
// 10^(exponent - digit count), with trailing zeros dropped.
struct Rounded {
  std::uint64_t digits = 0;  // 1 to 9999999
  int exponent = 0;          // digits before the decimal point
  int count = 0;             // significant digits
};

Rounded RoundTwice(float magnitude) {
  char exact[200];
  // "d.ddd...e+XX": glibc prints the exact binary value to any precision.
  std::snprintf(exact, sizeof exact, "%.130e", static_cast<double>(magnitude));
  std::uint64_t first17 = 0;
  const char* p = exact;
  for (int taken = 0; taken < 17; ++p) {
    if (IsDigit(*p)) {
      first17 = first17 * 10 + static_cast<std::uint64_t>(*p - '0');
      ++taken;
    }
  }
  int exponent = std::atoi(std::strchr(exact, 'e') + 1) + 1;
  // 16 digits: up when the 17th is 5 or more.
  std::uint64_t digits16 = (first17 + 5) / 10;
  if (digits16 == 10'000'000'000'000'000u) {
    digits16 /= 10;
    ++exponent;
  }
  // 7 digits: up when the 8th of the 16 is 5 or more.
  std::uint64_t digits7 = (digits16 / 100'000'000 + 5) / 10;
  if (digits7 == 10'000'000u) {
    digits7 /= 10;
    ++exponent;
  }
  Rounded r{digits7, exponent, 7};
  while (r.digits % 10 == 0) {
    r.digits /= 10;
    --r.count;
  }
  return r;
}

std::string Show(float value, const std::string& text) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  char head[80];
  std::snprintf(head, sizeof head, "bits %08x value %.9g text \"", bits,
                static_cast<double>(value));
  return head + text + "\"";
}

// Significant digits of a fixed or scientific text; -1 when the text breaks
// the grammar.
int CheckGrammar(std::string_view body, bool scientific) {
  if (scientific) {
    const std::size_t e = body.find('E');
    if (e + 4 != body.size()) return -1;
    if (body[e + 1] != '+' && body[e + 1] != '-') return -1;
    if (!IsDigit(body[e + 2]) || !IsDigit(body[e + 3])) return -1;
    body = body.substr(0, e);
    if (body.empty() || body[0] < '1' || body[0] > '9') return -1;
    if (body.size() == 1) return 1;
    if (body.size() == 2 || body[1] != '.' || body.back() == '0') return -1;
    for (char c : body.substr(2)) {
      if (!IsDigit(c)) return -1;
    }
    return static_cast<int>(body.size()) - 1;
  }
  const std::size_t point = body.find('.');
  for (std::size_t k = 0; k < body.size(); ++k) {
    if (k != point && !IsDigit(body[k])) return -1;
  }
  if (point == std::string_view::npos) {
    if (body.empty() || body[0] == '0') return -1;
    return static_cast<int>(body.find_last_not_of('0') + 1);
  }
  // Digits after the point, none of them trailing zeros; no "0" before it.
  if (point + 1 == body.size() || body.back() == '0' || body[0] == '0') return -1;
  if (point == 0) return static_cast<int>(body.size() - body.find_first_not_of("0.", 0));
  return static_cast<int>(body.size()) - 1;
}

void CheckNumberText(float value) {
  const std::string text = NumberText(value);
  const std::string what = Show(value, text);
  FUZZ_CHECK(!text.empty(), what);
  const bool negative = value < 0;
  FUZZ_CHECK(text[0] == (negative ? '-' : ' '), what);
  const std::string_view body = std::string_view(text).substr(1);
  if (value == 0) {
    FUZZ_CHECK(body == "0", what);
    return;
  }

  const Rounded r = RoundTwice(std::fabs(value));
  const int last_digit_power = r.exponent - r.count;
  const bool fixed = std::abs(last_digit_power) <= 7 && r.exponent <= 7;
  FUZZ_CHECK((body.find('E') == std::string_view::npos) == fixed, what);
  const int significant = CheckGrammar(body, !fixed);
  FUZZ_CHECK(significant >= 1 && significant <= 7, what);
  FUZZ_CHECK(significant == r.count, what);

  const std::string reference = std::to_string(r.digits) + "e" + std::to_string(last_digit_power);
  FUZZ_CHECK(std::strtod(text.c_str(), nullptr) ==
                 (negative ? -1 : 1) * std::strtod(reference.c_str(), nullptr),
             what + " expected " + reference);
}

}  // namespace
}  // namespace velquora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Every four bytes are one bit pattern; NaNs and infinities are never
  // stored by the program and only need a text without a crash.
  for (std::size_t at = 0; at + 4 <= size; at += 4) {
    float value = 0;
    std::memcpy(&value, data + at, sizeof value);
    if (!std::isfinite(value)) {
      (void)velquora::NumberText(value);
      continue;
    }
    velquora::fuzz::CheckNumberText(value);
  }
  return 0;
}
