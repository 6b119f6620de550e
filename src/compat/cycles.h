// The cycle compatibility calculator: how far apart in phase two people stand
// in the physical (23-day), emotional (28-day) and intellectual (33-day)
// cycles, as percentages, and their average.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velquora {

// Physical, emotional, intellectual, in days: always handled in this order.
inline constexpr std::array<double, 3> kCycleLengths = {23, 28, 33};
inline constexpr std::array<std::string_view, 3> kCycleNames = {"physical", "emotional",
                                                                "intellectual"};

// One cycle's share of a comparison: its length in days, where the day gap
// leaves the two people in it (1 to the length; the length means the same
// phase) and the compatibility that follows, a whole percentage.
struct CycleResult {
  float length = 0;
  float remainder = 0;
  float percent = 0;
};

// Everything the calculator works out for two day counts: the day gap, the
// three cycles in the order physical, emotional, intellectual, and the
// average of their percentages, cut to two decimals.
struct Compatibility {
  float days_apart = 0;
  std::array<CycleResult, 3> cycles{};
  float average = 0;
};

// The results for two day counts. Whole-number arithmetic when both counts
// are whole and below 2^24, as the calendar gives them; the calculator's
// single-precision steps for any other value. The two agree wherever both
// apply.
Compatibility CompareDayCounts(float day_count1, float day_count2);

// The two ways, apart, so that they can be compared: the single-precision
// steps, for any counts, and whole numbers, for a day gap below 2^24.
Compatibility CompareDayCountsInSingles(float day_count1, float day_count2);
Compatibility CompareDayGapInWholes(std::uint32_t days_apart);

// The average of three whole percentages summing to `sum` (0 to 300), cut
// to two decimals, as the whole-number path gives it: the sum's hundredths
// over 3, whole, then the nearest single to their hundredth part.
float AverageOfPercentSum(std::uint32_t sum);

// The largest day gap the whole-number path takes.
inline constexpr std::uint32_t kLargestWholeGap = (std::uint32_t{1} << 24) - 1;

}  // namespace velquora
