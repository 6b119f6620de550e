// The figures of a pair depend only on the day gap between the two, and
// only on its remainder by the three lengths' least common multiple: a
// whole number of all three cycles apart is the same phase in each. The
// remainders of that period, grouped by the average they give, best first,
// rank every pair of a group from one small table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velquora {

// 21252 days: the three lengths share no factor.
inline constexpr std::uint32_t kCyclesPeriod = 23 * 28 * 33;

// The gap's remainder, whichever of the two counts is the larger.
constexpr std::uint32_t GapRemainder(std::int64_t count1, std::int64_t count2) {
  const std::int64_t gap = count1 > count2 ? count1 - count2 : count2 - count1;
  return static_cast<std::uint32_t>(gap % kCyclesPeriod);
}

class GapClasses {
 public:
  // From the calculator's whole-number figures of every remainder.
  GapClasses();

  // The classes, from the highest average to the lowest.
  std::size_t size() const { return averages_.size(); }
  float average(std::size_t rank) const { return averages_[rank]; }
  // The remainders of a class, ascending; a remainder's mirror (the period
  // less it) is in the same class, as a gap gives the same figures
  // whichever way it is counted.
  std::span<const std::uint16_t> remainders(std::size_t rank) const {
    return {remainders_.data() + starts_[rank], remainders_.data() + starts_[rank + 1]};
  }
  // The rank of the class that holds a remainder (below kCyclesPeriod).
  std::size_t RankOf(std::uint32_t remainder) const { return rank_of_[remainder]; }

 private:
  std::vector<float> averages_;
  std::vector<std::uint32_t> starts_;      // a class's first in remainders_, and the end
  std::vector<std::uint16_t> remainders_;  // class by class
  std::vector<std::uint16_t> rank_of_;     // by remainder
};

}  // namespace velquora
