// The group's walks against the plainest ranking there is: every pair's
// average from the calculator, sorted by the rule (highest first, then the
// earlier person, then the other), on groups that share birthdays, spread
// over the whole calendar, or stand close together (where the walk looks
// through the few remainders anyone stands at rather than a class's many).
#include "frontend/scripting/group_ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "compat/cycles.h"
#include "dates/day_number.h"

namespace velquora {
namespace {

using Pair = std::pair<std::uint32_t, std::uint32_t>;

float AverageOf(std::int32_t day1, std::int32_t day2) {
  return CompareDayCounts(static_cast<float>(day1), static_cast<float>(day2)).average;
}

// Every pair, the earlier first, sorted by the rule.
std::vector<Pair> RankedPairs(const std::vector<std::int32_t>& days) {
  std::vector<std::tuple<float, std::uint32_t, std::uint32_t>> keyed;
  for (std::uint32_t first = 0; first < days.size(); ++first) {
    for (std::uint32_t second = first + 1; second < days.size(); ++second)
      keyed.emplace_back(-AverageOf(days[first], days[second]), first, second);
  }
  std::ranges::sort(keyed);
  std::vector<Pair> pairs;
  for (const auto& [average, first, second] : keyed)
    pairs.emplace_back(first, second);
  return pairs;
}

// Everyone but `self` against day `day`, sorted by the rule.
std::vector<std::uint32_t> RankedPartners(const std::vector<std::int32_t>& days, std::int32_t day,
                                          std::optional<std::uint32_t> self) {
  std::vector<std::pair<float, std::uint32_t>> keyed;
  for (std::uint32_t partner = 0; partner < days.size(); ++partner) {
    if (partner != self) keyed.emplace_back(-AverageOf(day, days[partner]), partner);
  }
  std::ranges::sort(keyed);
  std::vector<std::uint32_t> partners;
  for (const auto& [average, partner] : keyed)
    partners.push_back(partner);
  return partners;
}

struct Group {
  const char* what;
  std::vector<std::int32_t> days;
};

std::vector<Group> Groups() {
  std::mt19937 random(20260615);
  auto days_in = [&](std::size_t count, std::int64_t low, std::int64_t high) {
    std::uniform_int_distribution<std::int64_t> pick(low, high);
    std::vector<std::int32_t> days;
    for (std::size_t k = 0; k < count; ++k) {
      // Every third shares the day of someone before.
      days.push_back(k % 3 == 2 ? days[pick(random) % k] : static_cast<std::int32_t>(pick(random)));
    }
    return days;
  };
  const auto first = kFirstCountedDay, last = kLastCountedDay;
  return {
      {"nobody", {}},
      {"one", {69763}},
      {"two, the README's pair", {69763, 90324}},
      {"the same day thrice", {111, 111, 111}},
      {"a period apart and across the calendar", {111, 111 + 21252, 16777215 - 21252, 111 + 7210}},
      {"fifty over the whole calendar", days_in(50, first, last)},
      {"three hundred within a year", days_in(300, 69000, 69365)},
      {"three hundred over a century", days_in(300, 60000, 96525)},
  };
}

TEST(WalkRanking, IsThePairsSortedByTheRuleAndStopsWhenAsked) {
  const GapClasses classes;
  for (const Group& group : Groups()) {
    SCOPED_TRACE(group.what);
    const GapIndex index(group.days);
    std::vector<Pair> walked;
    WalkRanking(index, classes, [&](std::uint32_t first, std::uint32_t second) {
      walked.emplace_back(first, second);
      return true;
    });
    const std::vector<Pair> expected = RankedPairs(group.days);
    EXPECT_EQ(walked, expected);
    // The first few, and nothing after the walk is told to stop.
    const std::size_t few = std::min<std::size_t>(expected.size(), 7);
    std::vector<Pair> first_few;
    WalkRanking(index, classes, [&](std::uint32_t first, std::uint32_t second) {
      first_few.emplace_back(first, second);
      return first_few.size() < few;
    });
    EXPECT_EQ(first_few, std::vector<Pair>(expected.begin(), expected.begin() + few));
  }
}

TEST(WalkPartners, RanksEveryoneAgainstOneAsTheRuleDoes) {
  const GapClasses classes;
  for (const Group& group : Groups()) {
    SCOPED_TRACE(group.what);
    const GapIndex index(group.days);
    auto walk = [&](std::int32_t day, std::optional<std::uint32_t> self, std::size_t most) {
      std::vector<std::uint32_t> partners;
      WalkPartners(index, classes, day, self, most, [&](std::span<const std::uint32_t> some) {
        EXPECT_FALSE(some.empty());
        partners.insert(partners.end(), some.begin(), some.end());
        return true;
      });
      return partners;
    };
    for (std::uint32_t person = 0; person < group.days.size(); person += 7) {
      const std::vector<std::uint32_t> all = RankedPartners(group.days, group.days[person], person);
      EXPECT_EQ(walk(group.days[person], person, all.size() + 5), all);
      for (const std::size_t most : {std::size_t{1}, std::size_t{3}, std::size_t{10}}) {
        const std::size_t kept = std::min(most, all.size());
        EXPECT_EQ(walk(group.days[person], person, most),
                  std::vector<std::uint32_t>(all.begin(), all.begin() + kept))
            << "person " << person << ", the best " << most;
      }
    }
    // Someone from outside, who matches nobody by place.
    const std::int32_t outside = 90324;
    EXPECT_EQ(walk(outside, std::nullopt, SIZE_MAX), RankedPartners(group.days, outside, {}));
    // Told to stop after the first class, it hands over no more.
    std::size_t visits = 0;
    WalkPartners(index, classes, outside, std::nullopt, SIZE_MAX,
                 [&](std::span<const std::uint32_t>) { return ++visits < 1; });
    EXPECT_EQ(visits, std::min<std::size_t>(1, group.days.size()));
  }
}

}  // namespace
}  // namespace velquora
