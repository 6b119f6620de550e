#include "common/tenths_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace velquora {
namespace {

std::string Written(double value) {
  char text[kMostTenthsChars];
  return {text, WriteTenths(text, value)};
}

std::string Printed(double value) {
  char text[kMostTenthsChars];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The edges, written out: exact ties go to the even tenth, a hair past
// one goes away from it, and the sign stays on a negative zero.
TEST(WriteTenths, RoundsAsPrintfAtTheEdges) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-0.01, "-0.0"},
      {0.25, "0.2"},
      {0.75, "0.8"},
      {-0.25, "-0.2"},
      {2.25, "2.2"},
      {2.75, "2.8"},
      {std::nextafter(0.25, 1.0), "0.3"},
      {std::nextafter(0.75, 0.0), "0.7"},
      {0.05, "0.1"},  // 0.05000000000000000277
      {0.15, "0.1"},  // 0.14999999999999999445
      {0.35, "0.3"},  // 0.34999999999999997780
      {0.45, "0.5"},  // 0.45000000000000001110
      {9.95, "9.9"},  // 9.94999999999999928946
      {99.95, "100.0"},
      {199998.25, "199998.2"},
      {199998.75, "199998.8"},
      {1e-320, "0.0"},
      {70368744177663.75, "70368744177663.8"},  // a tie at 2^46
      {99999999999999.94, "99999999999999.9"},  // below the fast path's limit
      {1e14, "100000000000000.0"},              // printf's from here
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Written(c.value), c.text);
    EXPECT_EQ(Written(c.value), Printed(c.value));
  }
  EXPECT_EQ(Written(std::numeric_limits<double>::quiet_NaN()), Printed(NAN));
}

// Every thousandth from -1000 to 1000, each with its two neighbours, and
// every rounding edge k/10 + 1/20 with its neighbours up to 200000, the
// widest chart's coordinates: where a writer that scales by ten in doubles
// goes wrong.
TEST(WriteTenths, AgreesWithPrintfOnADenseSweep) {
  int differences = 0;
  auto check = [&differences](double value) {
    for (const double v :
         {std::nextafter(value, -INFINITY), value, std::nextafter(value, INFINITY)}) {
      if (Written(v) != Printed(v) && ++differences < 10) ADD_FAILURE() << Printed(v) << " " << v;
    }
  };
  for (std::int64_t k = -1000000; k <= 1000000; ++k)
    check(static_cast<double>(k) / 1000);
  for (std::int64_t k = 0; k <= 2000000; ++k)
    check((2.0 * static_cast<double>(k) + 1) / 20);
  EXPECT_EQ(differences, 0);
}

// Doubles of every size the fast path takes, and of its edges, at random.
TEST(WriteTenths, AgreesWithPrintfAcrossMagnitudes) {
  std::mt19937_64 random(20260615);
  std::uniform_real_distribution<double> exponent(-30, 14);
  std::uniform_real_distribution<double> mantissa(1, 10);
  int differences = 0;
  for (int k = 0; k < 2000000; ++k) {
    double value = mantissa(random) * std::pow(10.0, std::floor(exponent(random)));
    if (k % 2 == 1) value = -value;
    if (k % 3 == 0) value = std::round(value * 4) / 4;  // quarters: exact ties
    if (Written(value) != Printed(value) && ++differences < 10) ADD_FAILURE() << value;
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace velquora
