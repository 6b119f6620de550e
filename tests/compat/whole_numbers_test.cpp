// The calendar and the calculator count in whole numbers where every value
// is whole; their single-precision steps stay the definition. These tests
// hold the two to each other on every date the calendar counts and every
// day gap two such dates can have.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "compat/cycles.h"
#include "dates/day_number.h"

namespace velquora {
namespace {

// What one worker found: how many values differ, and the first that does.
struct Mismatches {
  std::int64_t count = 0;
  std::string first;
};

// Runs `check(value)` for every value from `low` to `high` on several
// threads; `check` returns "" or what differs.
Mismatches CheckAll(std::int64_t low, std::int64_t high,
                    const std::function<std::string(std::int64_t)>& check) {
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<Mismatches> found(threads);
  std::vector<std::thread> workers;
  const std::int64_t span = (high - low) / threads + 1;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      const std::int64_t from = low + span * t;
      const std::int64_t to = std::min(high, from + span - 1);
      for (std::int64_t value = from; value <= to; ++value) {
        std::string why = check(value);
        if (why.empty()) continue;
        if (found[t].count++ == 0) found[t].first = std::move(why);
      }
    });
  }
  Mismatches all;
  for (unsigned t = 0; t < threads; ++t) {
    workers[t].join();
    if (all.count == 0) all.first = found[t].first;
    all.count += found[t].count;
  }
  return all;
}

bool SameSingle(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Every month 1-12 and day 1-31 of every year as typed from 0 to 47686:
// the two-digit years, the years before 1753 that are refused, every year
// counted, and the days past the end of their month that count on; by the
// singles, by whole numbers from singles and from numbers read whole.
TEST(WholeNumbers, CalendarAgreesWithItsSinglesOnEveryDate) {
  const Mismatches found = CheckAll(0, kLatestCountedYear, [](std::int64_t typed_year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        const TypedDate date{static_cast<float>(month), static_cast<float>(day),
                             static_cast<float>(typed_year)};
        const Result<float> singles = DayNumberInSingles(date);
        const std::optional<std::int64_t> wholes = DayNumberInWholes(date);
        const Result<float> chosen = DayNumberOf(date);
        // The batch's count from numbers read whole, with the year counted.
        WholeCountedDate counted;
        const bool counted_whole =
            CountWholeDate({static_cast<std::uint32_t>(month), static_cast<std::uint32_t>(day),
                            static_cast<std::uint32_t>(typed_year)},
                           counted);
        const bool agree =
            singles.ok() == wholes.has_value() && singles.ok() == chosen.ok() &&
            singles.ok() == counted_whole &&
            (singles ? SameSingle(*singles, static_cast<float>(*wholes)) &&
                           SameSingle(*singles, *chosen) &&
                           SameSingle(*singles, static_cast<float>(counted.day_number)) &&
                           SameSingle(WorkingYear(date.year), static_cast<float>(counted.year)) &&
                           counted.month == static_cast<std::uint32_t>(month) &&
                           counted.day == static_cast<std::uint32_t>(day)
                     : singles.refusal() == chosen.refusal());
        if (agree) continue;
        std::ostringstream why;
        why << month << '/' << day << '/' << typed_year << ": singles "
            << (singles ? std::to_string(*singles) : singles.refusal().text) << ", wholes "
            << (wholes ? std::to_string(*wholes) : "none");
        return why.str();
      }
    }
    return std::string();
  });
  EXPECT_EQ(found.count, 0) << "first: " << found.first;
  EXPECT_EQ(DayNumberInWholes({12, 31, static_cast<float>(kLatestCountedYear)}), kLastCountedDay);
}

// Every gap from the same day to the span from 1/1/1753 to 12/31/47686,
// between real day counts, in every figure the calculator gives (the whole
// numbers' figures are WholeCyclesOfGap's, as singles).
TEST(WholeNumbers, CalculatorAgreesWithItsSinglesOnEveryDayGap) {
  constexpr std::int64_t kLargestGap = kLastCountedDay - kFirstCountedDay;
  ASSERT_EQ(kLargestGap, 16777048);
  const Mismatches found = CheckAll(0, kLargestGap, [](std::int64_t gap) {
    const auto later = static_cast<float>(kFirstCountedDay + gap);
    const Compatibility singles =
        CompareDayCountsInSingles(static_cast<float>(kFirstCountedDay), later);
    const Compatibility wholes = CompareDayGapInWholes(static_cast<std::uint32_t>(gap));
    bool agree = SameSingle(singles.days_apart, wholes.days_apart) &&
                 SameSingle(singles.average, wholes.average);
    for (std::size_t k = 0; k < singles.cycles.size(); ++k) {
      agree = agree && SameSingle(singles.cycles[k].length, wholes.cycles[k].length) &&
              SameSingle(singles.cycles[k].remainder, wholes.cycles[k].remainder) &&
              SameSingle(singles.cycles[k].percent, wholes.cycles[k].percent);
    }
    if (agree) return std::string();
    return "gap " + std::to_string(gap) + ": average " + std::to_string(singles.average) +
           " by singles, " + std::to_string(wholes.average) + " by wholes";
  });
  EXPECT_EQ(found.count, 0) << "first: " << found.first;
}

// The calculator takes the whole-number way only where it applies; counts
// that are not whole, negative or past 2^24 keep the singles' results.
TEST(WholeNumbers, OtherCountsKeepTheSinglesWay) {
  const float counts[][2] = {{0.5f, 0}, {-3, 4}, {16777216.0f, 0}, {3e9f, 1}, {NAN, 0}};
  for (const auto& pair : counts) {
    SCOPED_TRACE(std::to_string(pair[0]) + " " + std::to_string(pair[1]));
    const Compatibility chosen = CompareDayCounts(pair[0], pair[1]);
    const Compatibility singles = CompareDayCountsInSingles(pair[0], pair[1]);
    EXPECT_TRUE(SameSingle(chosen.average, singles.average));
    EXPECT_TRUE(SameSingle(chosen.days_apart, singles.days_apart));
  }
}

}  // namespace
}  // namespace velquora
