// The gap classes rank every pair from one table of remainders: they must
// give, for every day gap the calendar can count, the average the
// calculator gives for that whole gap.
#include "compat/gap_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "compat/cycles.h"
#include "dates/day_number.h"

namespace velquora {
namespace {

TEST(GapClasses, GiveTheCalculatorsAverageForEveryGapTheCalendarCounts) {
  const GapClasses classes;
  const auto first = static_cast<float>(kFirstCountedDay);
  std::int64_t mismatches = 0;
  for (std::int64_t gap = 0; gap <= kLastCountedDay - kFirstCountedDay; ++gap) {
    const float average =
        CompareDayCounts(first, static_cast<float>(kFirstCountedDay + gap)).average;
    const std::size_t rank = classes.RankOf(GapRemainder(kFirstCountedDay, kFirstCountedDay + gap));
    if (classes.average(rank) != average && mismatches++ == 0) ADD_FAILURE() << "gap " << gap;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(GapRemainder(90324, 69763), 20561u);  // 12/31/1999 and 9/15/43
  EXPECT_EQ(GapRemainder(111, 111 + 21252 + 7), 7u);
}

// Highest first, each remainder in one class with its mirror, and the ends
// the calculator's table of edge cases gives: 100 for the same phase in
// all three, 2.33 the lowest, at a gap of 7210.
TEST(GapClasses, RankEveryRemainderOnceFromTheBestAverageDown) {
  const GapClasses classes;
  ASSERT_GT(classes.size(), 1u);
  std::vector<int> seen(kCyclesPeriod, 0);
  for (std::size_t rank = 0; rank < classes.size(); ++rank) {
    SCOPED_TRACE(rank);
    if (rank > 0) {
      EXPECT_LT(classes.average(rank), classes.average(rank - 1));
    }
    const std::span<const std::uint16_t> remainders = classes.remainders(rank);
    ASSERT_FALSE(remainders.empty());
    EXPECT_EQ(std::ranges::adjacent_find(remainders, std::greater_equal<>()), remainders.end());
    for (const std::uint32_t remainder : remainders) {
      ++seen[remainder];
      EXPECT_EQ(classes.RankOf(remainder), rank);
      EXPECT_EQ(classes.RankOf((kCyclesPeriod - remainder) % kCyclesPeriod), rank);
    }
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(kCyclesPeriod));
  EXPECT_EQ(classes.average(0), 100.0f);
  EXPECT_EQ(classes.remainders(0).size(), 1u);  // the same phase only at 0
  EXPECT_EQ(classes.average(classes.size() - 1), CompareDayGapInWholes(7210).average);
  EXPECT_EQ(classes.RankOf(7210), classes.size() - 1);
  EXPECT_FLOAT_EQ(classes.average(classes.size() - 1), 2.33f);
}

}  // namespace
}  // namespace velquora
