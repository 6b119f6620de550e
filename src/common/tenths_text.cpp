#include "common/tenths_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace velquora {
namespace {

// Up to here ten times the value stays below 2^52, where the steps below
// are exact; the rest is printf's.
constexpr double kFastLimit = 1e14;

// The value's magnitude in tenths, rounded as "%.1f" rounds: to nearest
// from the exact value, ties to even.
std::uint64_t RoundedTenths(double magnitude) {
  // Ten times as eight times and twice, each exact, and their sum with its
  // rounding error, exactly (the larger first): magnitude * 10 = scaled +
  // error. Neither fma nor floor, which without the instructions for them
  // are calls to the C library.
  const double eight = magnitude * 8;
  const double two = magnitude * 2;
  const double scaled = eight + two;
  const double error = two - (scaled - eight);
  const auto tenths = static_cast<std::uint64_t>(scaled);  // its floor: it is not negative
  // The exact fraction's distance above one half; its sign survives the
  // one rounding of this sum, and it is zero only on an exact tie.
  const double above_half = (scaled - static_cast<double>(tenths) - 0.5) + error;
  return tenths + (above_half > 0 || (above_half == 0 && tenths % 2 == 1) ? 1 : 0);
}

}  // namespace

char* WriteTenths(char* out, double value) {
  if (!(std::fabs(value) < kFastLimit)) {
    return out + std::snprintf(out, kMostTenthsChars, "%.1f", value);
  }
  if (std::signbit(value)) *out++ = '-';
  std::uint64_t tenths = RoundedTenths(std::fabs(value));
  const char last = static_cast<char>('0' + tenths % 10);
  tenths /= 10;
  char digits[20];
  char* start = digits + sizeof digits;
  do {
    *--start = static_cast<char>('0' + tenths % 10);
    tenths /= 10;
  } while (tenths != 0);
  for (; start != digits + sizeof digits; ++start)
    *out++ = *start;
  *out++ = '.';
  *out++ = last;
  return out;
}

void AppendTenths(std::string& out, double value) {
  char text[kMostTenthsChars];
  out.append(text, WriteTenths(text, value));
}

}  // namespace velquora
