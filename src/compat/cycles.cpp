#include "compat/cycles.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/real.h"

namespace velquora {
namespace {

struct Cycle {
  double length;
  double half;
};

constexpr std::array<Cycle, 3> kCycles = {{{kCycleLengths[0], kCycleLengths[0] / 2},
                                           {kCycleLengths[1], kCycleLengths[1] / 2},
                                           {kCycleLengths[2], kCycleLengths[2] / 2}}};

// A whole number from 1 to the length: the length itself (not 0) when the gap
// is a whole number of cycles, the gap 0 included, as floor((0 - 1) / L) = -1.
float CycleRemainder(float gap, double length) {
  const float whole_cycles = StoreSingle(Floor((static_cast<double>(gap) - 1) / length));
  return StoreSingle(static_cast<double>(gap) - static_cast<double>(whole_cycles) * length);
}

// 100 in the same phase, falling in equal steps to the lowest value half a
// cycle apart. Each intermediate is stored as a single, which the cut to whole
// percent relies on being done exactly this way.
float CyclePercent(float remainder, double half) {
  const double r = remainder;
  float x = 0;
  if (r < half) {
    x = StoreSingle(r / half - 1);
    x = StoreSingle(std::fabs(static_cast<double>(x)));
  } else if (r > half) {
    x = StoreSingle((r - half) / half);
  }
  x = StoreSingle(Floor(1000 * static_cast<double>(x)));
  x = StoreSingle(static_cast<double>(x) / 10);
  return StoreSingle(Floor(x));
}

// Cut, never rounded, to two decimals.
float AverageOf(float physical, float emotional, float intellectual) {
  float a = StoreSingle(static_cast<double>(physical) + emotional + intellectual);
  a = StoreSingle(static_cast<double>(a) / 3);
  a = StoreSingle(Floor(100 * static_cast<double>(a)));
  return StoreSingle(static_cast<double>(a) / 100);
}

bool IsWholeCount(float count) {
  return WholeIn(count, 0, kLargestWholeGap).has_value();
}

}  // namespace

float AverageOfPercentSum(std::uint32_t sum) {
  const std::uint32_t hundredths = 100 * sum / 3;  // cut, not rounded
  return static_cast<float>(static_cast<double>(hundredths) / 100);
}

Compatibility CompareDayGapInWholes(std::uint32_t days_apart) {
  const WholeCycles wholes = WholeCyclesOfGap(days_apart);
  Compatibility result;
  result.days_apart = static_cast<float>(days_apart);
  for (std::size_t k = 0; k < result.cycles.size(); ++k) {
    result.cycles[k] = {static_cast<float>(kCycleLengths[k]),
                        static_cast<float>(wholes.remainders[k]),
                        static_cast<float>(wholes.percents[k])};
  }
  result.average = AverageOfPercentSum(wholes.PercentSum());
  return result;
}

Compatibility CompareDayCounts(float day_count1, float day_count2) {
  if (IsWholeCount(day_count1) && IsWholeCount(day_count2)) {
    const auto first = static_cast<std::uint32_t>(day_count1);
    const auto second = static_cast<std::uint32_t>(day_count2);
    return CompareDayGapInWholes(first > second ? first - second : second - first);
  }
  return CompareDayCountsInSingles(day_count1, day_count2);
}

Compatibility CompareDayCountsInSingles(float day_count1, float day_count2) {
  Compatibility result;
  result.days_apart = StoreSingle(std::fabs(static_cast<double>(day_count1) - day_count2));
  for (std::size_t pass = 0; pass < kCycles.size(); ++pass) {
    CycleResult& cycle = result.cycles[pass];
    cycle.length = StoreSingle(kCycles[pass].length);
    cycle.remainder = CycleRemainder(result.days_apart, kCycles[pass].length);
    cycle.percent = CyclePercent(cycle.remainder, kCycles[pass].half);
  }
  result.average =
      AverageOf(result.cycles[0].percent, result.cycles[1].percent, result.cycles[2].percent);
  return result;
}

}  // namespace velquora
