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

// A cycle's percentage in whole numbers for a remainder from 1 to its
// length: floor(100 |2 remainder - length| / length), the form the
// calculator's steps come to.
constexpr std::uint8_t WholePercent(std::uint32_t length, std::uint32_t remainder) {
  const std::uint32_t distance =
      2 * remainder > length ? 2 * remainder - length : length - 2 * remainder;
  return static_cast<std::uint8_t>(100 * distance / length);
}

// The same for a whole day gap, in whole numbers: each cycle's remainder
// (1 to its length) and percentage; the average is that of their sum (see
// AverageOfPercentSum). What the batch writes from, without a single.
struct WholeCycles {
  std::uint32_t days_apart = 0;
  std::array<std::uint32_t, 3> remainders{};
  std::array<std::uint32_t, 3> percents{};
  constexpr std::uint32_t PercentSum() const { return percents[0] + percents[1] + percents[2]; }
};

namespace cycles_detail {

// Each remainder's whole percentage, from 1 to the length.
template <std::uint32_t kLength>
inline constexpr std::array<std::uint8_t, kLength + 1> kWholePercents = [] {
  std::array<std::uint8_t, kLength + 1> percents{};
  for (std::uint32_t r = 1; r <= kLength; ++r)
    percents[r] = WholePercent(kLength, r);
  return percents;
}();

// One cycle of a whole day gap: the remainder from 1 to the length (the
// length in place of 0), and its percentage.
template <std::uint32_t kLength>
constexpr void WholeCycle(std::uint32_t gap, std::uint32_t& remainder, std::uint32_t& percent) {
  const std::uint32_t r = gap % kLength;
  remainder = r + kLength * std::uint32_t{r == 0};
  percent = kWholePercents<kLength>[remainder];
}

}  // namespace cycles_detail

// The whole-number way in whole numbers: three remainders and a table of
// each cycle's percentage by remainder. CompareDayGapInWholes is these
// figures as singles. Inline: the batch takes it for every pair.
constexpr WholeCycles WholeCyclesOfGap(std::uint32_t days_apart) {
  WholeCycles cycles;
  cycles.days_apart = days_apart;
  cycles_detail::WholeCycle<23>(days_apart, cycles.remainders[0], cycles.percents[0]);
  cycles_detail::WholeCycle<28>(days_apart, cycles.remainders[1], cycles.percents[1]);
  cycles_detail::WholeCycle<33>(days_apart, cycles.remainders[2], cycles.percents[2]);
  return cycles;
}
static_assert(kCycleLengths[0] == 23 && kCycleLengths[1] == 28 && kCycleLengths[2] == 33);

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
