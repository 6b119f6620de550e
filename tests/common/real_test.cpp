/*
 * Pins the edges of StoreSingle's rounding from double to float, and Floor's results on both sides
 * of zero.
 */
#include "common/real.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace velquora {
namespace {

TEST(StoreSingle, RoundsToNearestWithTiesToEven) {
  struct Case {
    double value;
    float expected;
  };
  const Case cases[] = {
      {16777217.0, 16777216.0f},  // halfway between 2^24 and 2^24+2: the even one
      {16777219.0, 16777220.0f},  // halfway, and this time the upper one is even
      {16777217.5, 16777218.0f},  // just above halfway rounds up
      {-16777217.0, -16777216.0f}, {0.1, 0.1f}, {56.66, 56.66f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(StoreSingle(c.value), c.expected);
  }
}

TEST(StoreSingle, OverflowsToInfinityFromTheHalfwayPointOn) {
  // FLT_MAX is 2^128 - 2^104, so this lies halfway between it and 2^128; the tie goes to the even
  // neighbour, 2^128, which a float holds only as infinity.
  const double edge = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
  EXPECT_EQ(StoreSingle(std::nextafter(edge, 0.0)), FLT_MAX);
  EXPECT_EQ(StoreSingle(edge), INFINITY);
  EXPECT_EQ(StoreSingle(-edge), -INFINITY);
  EXPECT_EQ(StoreSingle(-std::nextafter(edge, 0.0)), -FLT_MAX);
  EXPECT_EQ(StoreSingle(1e300), INFINITY);
  EXPECT_EQ(StoreSingle(INFINITY), INFINITY);
  // NaN compares unequal even to itself, so EXPECT_EQ could not check this.
  EXPECT_TRUE(std::isnan(StoreSingle(NAN)));
}

TEST(Floor, IsTheLargestWholeNumberNotAbove) {
  EXPECT_EQ(Floor(2.7), 2.0);
  // Truncation toward zero would give 0 here.
  EXPECT_EQ(Floor(-0.04), -1.0);
  EXPECT_EQ(Floor(-1.0), -1.0);
  EXPECT_EQ(Floor(-1.5), -2.0);
  EXPECT_EQ(Floor(5.0), 5.0);
}

}  // namespace
}  // namespace velquora
