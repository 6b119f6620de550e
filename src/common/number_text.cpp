#include "common/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace velquora {
namespace {

// A positive value as 0.d1d2...dn x 10^exponent, d1 not 0.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

// The exact decimal value of a positive finite single. Every single is exact
// as a double, and its expansion has at most 112 significant digits, so 120
// digits after the first lose nothing.
Decimal ExactDecimal(float value) {
  char buf[160];
  auto result = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value),
                              std::chars_format::scientific, 120);
  std::string_view text(buf, result.ptr - buf);  // "d.ddd...e+XX"
  std::size_t e_pos = text.find('e');
  Decimal decimal;
  decimal.digits.push_back(text[0]);
  decimal.digits.append(text.substr(2, e_pos - 2));
  // from_chars takes no plus sign: the exponent is "+XX" or "-XX".
  std::string_view exponent = text.substr(e_pos + 1);
  if (exponent.front() == '+') exponent.remove_prefix(1);
  int power = 0;
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), power);
  decimal.exponent = power + 1;
  return decimal;
}

void DropTrailingZeros(Decimal& decimal) {
  while (decimal.digits.size() > 1 && decimal.digits.back() == '0')
    decimal.digits.pop_back();
}

// Keeps `count` digits, adding one to the last when the next one is 5 or
// more. Only that next digit decides: the later ones are never looked at.
void RoundHalfUp(Decimal& decimal, std::size_t count) {
  if (decimal.digits.size() <= count) return;
  bool up = decimal.digits[count] >= '5';
  decimal.digits.resize(count);
  for (std::size_t i = count; up && i-- > 0;) {
    up = decimal.digits[i] == '9';
    decimal.digits[i] = up ? '0' : static_cast<char>(decimal.digits[i] + 1);
  }
  if (up) {  // all nines: 0.999... becomes 0.1 x 10 more
    decimal.digits.assign(1, '1');
    ++decimal.exponent;
  }
  DropTrailingZeros(decimal);
}

// The texts are appended to the sign already in `text`: one string grows,
// where "." + digits would build temporaries that g++ 12 at -O3 mistakes for
// overlapping copies (a false -Wrestrict inside std::string).
void AppendFixed(const Decimal& decimal, std::string& text) {
  const std::string& digits = decimal.digits;
  const int n = static_cast<int>(digits.size());
  const int e = decimal.exponent;
  if (e >= n) {
    text.append(digits).append(static_cast<std::size_t>(e - n), '0');
  } else if (e > 0) {
    text.append(digits, 0, static_cast<std::size_t>(e)).append(1, '.');
    text.append(digits, static_cast<std::size_t>(e));
  } else {
    text.append(1, '.').append(static_cast<std::size_t>(-e), '0').append(digits);
  }
}

void AppendScientific(const Decimal& decimal, std::string& text) {
  text.append(1, decimal.digits[0]);
  if (decimal.digits.size() > 1) text.append(1, '.').append(decimal.digits, 1);
  const int power = decimal.exponent - 1;
  const int magnitude = std::abs(power);
  text.append(power < 0 ? "E-" : "E+");
  if (magnitude < 10) text.append(1, '0');
  text.append(std::to_string(magnitude));
}

}  // namespace

std::string NumberText(float value) {
  std::string text = std::signbit(value) && value != 0 ? "-" : " ";
  // The program's arithmetic never stores these; they get a readable text
  // rather than garbage should an overflow ever slip through.
  if (std::isnan(value)) return text + "NaN";
  if (std::isinf(value)) return text + "Inf";
  if (value == 0) return text + "0";

  // Shortened in two steps, 16 digits first, then 7: the second rounding sees
  // the first one's carry, which is what makes 56.659999847... read 56.66.
  Decimal decimal = ExactDecimal(std::fabs(value));
  DropTrailingZeros(decimal);
  RoundHalfUp(decimal, 16);
  RoundHalfUp(decimal, 7);

  const int k = decimal.exponent - static_cast<int>(decimal.digits.size());
  const bool fixed = std::abs(k) <= 7 && decimal.exponent <= 7;
  if (fixed) {
    AppendFixed(decimal, text);
  } else {
    AppendScientific(decimal, text);
  }
  return text;
}

std::string NumberItem(float value) {
  return NumberText(value) + " ";
}

}  // namespace velquora
