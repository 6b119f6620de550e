// A group's pairs in the order of their average, highest first, without
// ranking every pair: the people are indexed by the remainder of their day
// count by the cycles' period, so that everyone at a given gap from anyone
// is found at once, and the gap classes are walked from the best average
// down; only the pairs of one class are put in order among themselves.
// Memory grows with the people, never with the pairs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "compat/gap_classes.h"

namespace velquora {

// The people of a group (by their place in the input) at each remainder of
// their day counts by kCyclesPeriod.
class GapIndex {
 public:
  // From every person's day count (none below 0), which it keeps looking at.
  explicit GapIndex(std::span<const std::int32_t> days);

  std::size_t size() const { return days_.size(); }
  std::uint32_t RemainderOf(std::uint32_t person) const {
    return static_cast<std::uint32_t>(days_[person]) % kCyclesPeriod;
  }
  // The people at `remainder`, in input order.
  std::span<const std::uint32_t> At(std::uint32_t remainder) const {
    return {people_.data() + starts_[remainder], people_.data() + starts_[remainder + 1]};
  }
  // The remainders somebody stands at, ascending.
  std::span<const std::uint32_t> occupied() const { return occupied_; }

 private:
  std::span<const std::int32_t> days_;
  std::vector<std::uint32_t> starts_;  // by remainder, and the end
  std::vector<std::uint32_t> people_;  // remainder by remainder
  std::vector<std::uint32_t> occupied_;
};

// Says whether to go on after a pair, or after some partners in order.
using PairVisit = std::function<bool(std::uint32_t first, std::uint32_t second)>;
using PartnersVisit = std::function<bool(std::span<const std::uint32_t> partners)>;

// Every pair once, the earlier person first, in the group's ranking: the
// highest average first; among equal averages, by the earlier person's
// place in the input, then the other's. Stops when `visit` says so.
void WalkRanking(const GapIndex& index, const GapClasses& classes, const PairVisit& visit);

// The group ranked against one person of day count `day`: the highest
// average first, equal ones in input order, but for `self` (that person's
// own place, when they are in the group); at most `most` of them, handed
// over a class at a time, so that the caller sees those to come. Stops
// when `visit` says so.
void WalkPartners(const GapIndex& index, const GapClasses& classes, std::int32_t day,
                  std::optional<std::uint32_t> self, std::size_t most, const PartnersVisit& visit);

}  // namespace velquora
