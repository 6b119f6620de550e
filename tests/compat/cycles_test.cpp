/*
 * Holds CompareDayCounts to known results for pairs of day counts, cycle by cycle and for the
 * average. Most tests go through Compare, which flattens the result into four named floats; the
 * last one reads the gap, lengths and remainders directly. Between them they cover a table of
 * chosen gaps, every remainder of each cycle, and every gap of the 21252 days after which all
 * three cycles line up again. Floats are compared exactly throughout, so a change in how a value
 * is cut or stored shows up.
 */
#include "compat/cycles.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/real.h"

namespace velquora {
namespace {

struct Results {
  float physical, emotional, intellectual, average;
};

// The names depend on the order of the cycles array: 23 days first, then 28, then 33.
Results Compare(float count1, float count2) {
  const Compatibility result = CompareDayCounts(count1, count2);
  return {result.cycles[0].percent, result.cycles[1].percent, result.cycles[2].percent,
          result.average};
}

TEST(CompareDayCounts, GivesTheKnownResultsForDayGaps) {
  struct Case {
    float count1, count2;
    Results expected;
  };
  // A percentage is the distance from mid-cycle, cut to a whole number. For a gap of 7, |23 - 14|
  // / 23 gives 39, |28 - 14| / 28 gives 50 and |33 - 14| / 33 = 57.57 gives 57; their average
  // 48.666 is cut to 48.66. The full period is 23 x 28 x 33 = 21252, so that gap scores as 0 does
  // and 21253 as 1 does.
  const Case cases[] = {
      {0, 0, {100, 100, 100, 100}},
      {1, 0, {91, 92, 93, 92}},
      {2, 0, {82, 85, 87, StoreSingle(84.66)}},
      {7, 0, {39, 50, 57, StoreSingle(48.66)}},
      {11, 0, {4, 21, 33, StoreSingle(19.33)}},
      {14, 0, {21, 0, 15, 12}},
      {23, 0, {100, 64, 39, StoreSingle(67.66)}},
      {28, 0, {56, 100, 69, 75}},
      {33, 0, {13, 64, 100, 59}},
      {7210, 0, {4, 0, 3, StoreSingle(2.33)}},
      {21252, 0, {100, 100, 100, 100}},
      {21253, 0, {91, 92, 93, 92}},
      {69763, 90324, {91, 35, 87, 71}},  // 9/15/43 and 12/31/1999
      {90324, 69763, {91, 35, 87, 71}},
      {54058, 54058, {100, 100, 100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count1) + " and " + std::to_string(c.count2));
    const Results r = Compare(c.count1, c.count2);
    EXPECT_EQ(r.physical, c.expected.physical);
    EXPECT_EQ(r.emotional, c.expected.emotional);
    EXPECT_EQ(r.intellectual, c.expected.intellectual);
    EXPECT_EQ(r.average, c.expected.average);
  }
}

// With the day gap d = r below every cycle length in play, r is the remainder
// in that cycle, so each cycle's whole table shows through its result.
TEST(CompareDayCounts, GivesEachCyclesPercentForEveryRemainder) {
  // Entry r - 1 belongs to remainder r, and the last entry is the full cycle. The odd lengths 23
  // and 33 have no day exactly in the middle, so their lowest value appears twice and never
  // reaches 0; 28 reaches it at 14.
  const std::vector<float> physical = {91, 82, 73, 65, 56, 47, 39, 30, 21, 13, 4,  4,
                                       13, 21, 30, 39, 47, 56, 65, 73, 82, 91, 100};
  const std::vector<float> emotional = {92, 85, 78, 71, 64, 57, 50, 42, 35, 28, 21, 14, 7,  0,
                                        7,  14, 21, 28, 35, 42, 50, 57, 64, 71, 78, 85, 92, 100};
  const std::vector<float> intellectual = {93, 87, 81, 75, 69, 63, 57, 51, 45, 39, 33,
                                           27, 21, 15, 9,  3,  3,  9,  15, 21, 27, 33,
                                           39, 45, 51, 57, 63, 69, 75, 81, 87, 93, 100};
  for (std::size_t r = 1; r <= 33; ++r) {
    SCOPED_TRACE("remainder " + std::to_string(r));
    const Results results = Compare(1000 + static_cast<float>(r), 1000);
    // The shorter tables end with their cycle, so this check also keeps the index inside the
    // vector.
    if (r <= 23) {
      EXPECT_EQ(results.physical, physical[r - 1]);
    }
    if (r <= 28) {
      EXPECT_EQ(results.emotional, emotional[r - 1]);
    }
    EXPECT_EQ(results.intellectual, intellectual[r - 1]);
  }
}

bool InRange(float value, float low) {
  return value >= low && value <= 100;
}

TEST(CompareDayCounts, IsSymmetricAndInRangeForEveryGapOfAFullPeriodAndASampleBeyond) {
  std::vector<float> gaps;
  for (int d = 0; d < 21252; ++d)
    gaps.push_back(static_cast<float>(d));
  // Larger gaps, up to the largest the calendar can give (counts stay below 2^24).
  for (int d = 21252; d < 16777216; d += 9973)
    gaps.push_back(static_cast<float>(d));
  gaps.push_back(16777215);
  // An odd base keeps the largest sum exact: 111 + 16777215 = 16777326 lies above 2^24, where a
  // float holds only even whole numbers. An even base would give an odd sum there, and rounding
  // would change the gap.
  const float base = 111;
  int lowest_average_seen = 0;
  for (float gap : gaps) {
    const Results a = Compare(base, base + gap);
    const Results b = Compare(base + gap, base);
    const bool same = a.physical == b.physical && a.emotional == b.emotional &&
                      a.intellectual == b.intellectual && a.average == b.average;
    ASSERT_TRUE(same) << "gap " << gap;
    ASSERT_TRUE(InRange(a.physical, 4)) << "gap " << gap;
    ASSERT_TRUE(InRange(a.emotional, 0)) << "gap " << gap;
    ASSERT_TRUE(InRange(a.intellectual, 3)) << "gap " << gap;
    ASSERT_TRUE(InRange(a.average, StoreSingle(2.33))) << "gap " << gap;
    // Whole percentages, and an emotional 0 exactly half a cycle apart.
    ASSERT_EQ(a.physical, Floor(a.physical)) << "gap " << gap;
    // Half of 28 is 14, so a gap of 42 gives 0 as well, since 42 % 28 = 14.
    ASSERT_EQ(a.emotional == 0, static_cast<int>(gap) % 28 == 14) << "gap " << gap;
    // The average is the sum's third cut (not rounded) to two decimals.
    const int sum = static_cast<int>(a.physical + a.emotional + a.intellectual);
    // The whole-number division makes the cut: a sum of 146 gives 14600 / 3 = 4866, hence 48.66.
    ASSERT_EQ(a.average, StoreSingle((100 * sum / 3) / 100.0)) << "gap " << gap;
    if (a.average == StoreSingle(2.33)) ++lowest_average_seen;
  }
  // Shows that the lower bound 2.33 is really reached, as at gap 7210, where the percentages are
  // 4, 0 and 3.
  EXPECT_GT(lowest_average_seen, 0);
}

// The working values the calculator reports beside its results: the day gap
// and each cycle's length and remainder, the same pass that gives the
// percentages CompareDayCounts gives.
TEST(CompareDayCounts, GivesTheGapAndTheKnownRemainders) {
  struct Case {
    float count1, count2;
    float gap;
    std::array<float, 3> remainders;
  };
  // Remainders run from 1 to the cycle length, not from 0: a gap of 0 gives 23, 28 and 33, and a
  // gap of 28 gives 28 in the second cycle.
  const Case cases[] = {
      {500, 500, 0, {23, 28, 33}},     {501, 500, 1, {1, 1, 1}},
      {500, 528, 28, {5, 28, 28}},     {533, 500, 33, {10, 5, 33}},
      {7710, 500, 7210, {11, 14, 16}}, {69763, 90324, 20561, {22, 9, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count1) + " and " + std::to_string(c.count2));
    const Compatibility result = CompareDayCounts(c.count1, c.count2);
    EXPECT_EQ(result.days_apart, c.gap);
    const Results stored = Compare(c.count1, c.count2);
    const std::array<float, 3> percents = {stored.physical, stored.emotional, stored.intellectual};
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(result.cycles[k].length, static_cast<float>(kCycleLengths[k]));
      EXPECT_EQ(result.cycles[k].remainder, c.remainders[k]) << "cycle " << k;
      EXPECT_EQ(result.cycles[k].percent, percents[k]) << "cycle " << k;
    }
    EXPECT_EQ(result.average, stored.average);
  }
}

}  // namespace
}  // namespace velquora
