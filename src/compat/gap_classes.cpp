/*
 * Works out the average of every remainder once, then ranks the distinct averages from high to low
 * and lays the remainders out class by class behind a table of offsets.
 */
#include "compat/gap_classes.h"

#include <algorithm>
#include <functional>

#include "compat/cycles.h"

namespace velquora {

GapClasses::GapClasses() : rank_of_(kCyclesPeriod) {
  std::vector<float> by_remainder(kCyclesPeriod);
  for (std::uint32_t remainder = 0; remainder < kCyclesPeriod; ++remainder)
    by_remainder[remainder] = CompareDayGapInWholes(remainder).average;
  averages_ = by_remainder;
  std::ranges::sort(averages_, std::greater<>());
  // Exact equality is enough here, as equal percentage sums give the same single.
  averages_.erase(std::unique(averages_.begin(), averages_.end()), averages_.end());
  for (std::uint32_t remainder = 0; remainder < kCyclesPeriod; ++remainder) {
    const auto found =
        std::ranges::lower_bound(averages_, by_remainder[remainder], std::greater<>());
    rank_of_[remainder] = static_cast<std::uint16_t>(found - averages_.begin());
  }
  // A counting sort of the remainders by rank keeps them ascending within one.
  starts_.assign(averages_.size() + 1, 0);
  // Counted one slot up, so that the running sum leaves each class's start: sizes 1 and 2 give 0,
  // 1, 3.
  for (const std::uint16_t rank : rank_of_)
    ++starts_[rank + 1];
  for (std::size_t rank = 0; rank < averages_.size(); ++rank)
    starts_[rank + 1] += starts_[rank];
  remainders_.resize(kCyclesPeriod);
  // A copy to advance, as starts_ must keep the beginnings.
  std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
  for (std::uint32_t remainder = 0; remainder < kCyclesPeriod; ++remainder)
    remainders_[next[rank_of_[remainder]]++] = static_cast<std::uint16_t>(remainder);
}

}  // namespace velquora
