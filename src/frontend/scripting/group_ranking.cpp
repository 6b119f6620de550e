#include "frontend/scripting/group_ranking.h"

#include <algorithm>
#include <limits>

namespace velquora {
namespace {

// Calls `take` with the people of each remainder whose gap from `base`
// falls in class `rank`: through the class's remainders, or through the
// remainders anyone stands at when those are fewer.
template <typename Take>
void ForEachAtRank(const GapIndex& index, const GapClasses& classes, std::size_t rank,
                   std::uint32_t base, Take take) {
  const std::span<const std::uint16_t> gaps = classes.remainders(rank);
  if (gaps.size() <= index.occupied().size()) {
    for (const std::uint32_t gap : gaps) {
      const std::uint32_t remainder =
          base + gap < kCyclesPeriod ? base + gap : base + gap - kCyclesPeriod;
      const std::span<const std::uint32_t> people = index.At(remainder);
      if (!people.empty()) take(people);
    }
    return;
  }
  for (const std::uint32_t remainder : index.occupied()) {
    const std::uint32_t gap =
        remainder >= base ? remainder - base : remainder + kCyclesPeriod - base;
    if (classes.RankOf(gap) == rank) take(index.At(remainder));
  }
}

}  // namespace

GapIndex::GapIndex(std::span<const std::int32_t> days)
    : days_(days), starts_(kCyclesPeriod + 1, 0), people_(days.size()) {
  for (std::uint32_t person = 0; person < days.size(); ++person)
    ++starts_[RemainderOf(person) + 1];
  for (std::uint32_t remainder = 0; remainder < kCyclesPeriod; ++remainder) {
    if (starts_[remainder + 1] != 0) occupied_.push_back(remainder);
    starts_[remainder + 1] += starts_[remainder];
  }
  // In input order within each remainder: a counting sort is stable.
  std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
  for (std::uint32_t person = 0; person < days.size(); ++person)
    people_[next[RemainderOf(person)]++] = person;
}

void WalkRanking(const GapIndex& index, const GapClasses& classes, const PairVisit& visit) {
  std::vector<std::uint32_t> later;
  for (std::size_t rank = 0; rank < classes.size(); ++rank) {
    for (std::uint32_t first = 0; first < index.size(); ++first) {
      later.clear();
      std::size_t lists = 0;
      ForEachAtRank(index, classes, rank, index.RemainderOf(first),
                    [&](std::span<const std::uint32_t> people) {
                      const auto after = std::upper_bound(people.begin(), people.end(), first);
                      if (after == people.end()) return;
                      later.insert(later.end(), after, people.end());
                      ++lists;
                    });
      if (lists > 1) std::ranges::sort(later);
      for (const std::uint32_t second : later) {
        if (!visit(first, second)) return;
      }
    }
  }
}

void WalkPartners(const GapIndex& index, const GapClasses& classes, std::int32_t day,
                  std::optional<std::uint32_t> self, std::size_t most, const PartnersVisit& visit) {
  const std::uint32_t base = static_cast<std::uint32_t>(day) % kCyclesPeriod;
  std::vector<std::uint32_t> found;
  for (std::size_t rank = 0; rank < classes.size() && most > 0; ++rank) {
    // Each list is in input order, so the first `most` of the class are
    // among the first `most` of each list (one more where `self` is).
    found.clear();
    std::size_t lists = 0;
    ForEachAtRank(index, classes, rank, base, [&](std::span<const std::uint32_t> people) {
      const std::size_t wanted = most + (most < std::numeric_limits<std::size_t>::max() ? 1 : 0);
      found.insert(found.end(), people.begin(),
                   people.begin() + static_cast<std::ptrdiff_t>(std::min(people.size(), wanted)));
      ++lists;
    });
    if (self) std::erase(found, *self);
    const std::size_t taken = std::min(found.size(), most);
    // A heap for a few of many; every one of them sorts faster whole.
    if (lists > 1 && taken < found.size()) {
      std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(taken),
                        found.end());
    } else if (lists > 1) {
      std::ranges::sort(found);
    }
    if (taken > 0 && !visit({found.data(), taken})) return;
    most -= taken;
  }
}

}  // namespace velquora
