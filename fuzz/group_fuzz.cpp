// A group's people through its line reader, then every walk of its pairs.
//
// The first input byte: bit 0 reads CSV, bit 1 takes the first line for a
// header, the rest how many pairs a cut ranking keeps (0: all). The rest is the
// people, a line each. Each line is kept as a person, passed over (the
// header, an empty line, a comment) or refused under its own number,
// showable once standard error shows it; a person kept is one compare's
// batch takes on either side of a pair, and a line of two fields refused
// for its name or date is one the batch refuses for the same reason. Then
// the walks, against every pair's average from the calculator sorted by the
// rule (highest first, then input order): the whole ranking, a cut one,
// and each person's partners.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/shown_text.h"
#include "compat/cycles.h"
#include "compat/gap_classes.h"
#include "frontend/scripting/group_people.h"
#include "frontend/scripting/group_ranking.h"
#include "frontend/scripting/pair_report.h"
#include "frontend/scripting/record_line.h"
#include "fuzz_check.h"
#include "text_checks.h"

namespace velquora::fuzz {
namespace {

// The two fields of a record, as the batch splits a pair's four.
std::optional<std::array<std::string, 2>> TwoFields(std::string_view record, bool csv) {
  std::array<std::string_view, 2> fields;
  std::array<std::string, 2> copies;
  std::size_t count = 0;
  if (csv) {
    const Result<std::size_t> split = SplitCsvFields(record, fields, copies);
    if (!split) return std::nullopt;
    count = *split;
  } else {
    count = static_cast<std::size_t>(std::count(record.begin(), record.end(), '\t')) + 1;
    const std::size_t tab = record.find('\t');
    fields = {record.substr(0, tab), tab == std::string_view::npos ? "" : record.substr(tab + 1)};
  }
  if (count != 2) return std::nullopt;
  return std::array<std::string, 2>{std::string(fields[0]), std::string(fields[1])};
}

void CheckLine(GroupPeople& people, std::string_view line, std::size_t number, bool csv,
               bool header) {
  const std::size_t before = people.size();
  const MaybeRefusal refused = people.Take({{}, number, line});
  const std::optional<std::string_view> record = RecordOfLine(line, {1, csv});
  const auto fields = record && line.size() <= 4096 ? TwoFields(*record, csv) : std::nullopt;
  const std::string what = ShownText(line);
  if (header) {
    FUZZ_CHECK(!refused && people.size() == before, what);
    return;
  }
  if (refused) {
    const std::string start = "line " + std::to_string(number) + ": ";
    FUZZ_CHECK(refused->text.starts_with(start) && IsShowable(ShownText(refused->text)), what);
    FUZZ_CHECK(people.size() == before, what);
    if (!fields) return;
    // The batch refuses the person with themself as its first side.
    const Result<ComparedPair> pair =
        ComparePair({(*fields)[0], (*fields)[1], (*fields)[0], (*fields)[1]});
    FUZZ_CHECK(!pair.ok(), what);
    std::string reason = pair.refusal().text;
    reason.erase(reason.find(" 1 "), 2);  // "name 1 'x'" for the group's "name 'x'"
    FUZZ_CHECK(refused->text == start + reason, what + "\n" + refused->text + "\n" + reason);
    return;
  }
  if (people.size() == before) {
    FUZZ_CHECK(!record, what);
    return;
  }
  FUZZ_CHECK(fields && people.size() == before + 1, what);
  FUZZ_CHECK(people.name(before) == (*fields)[0] && people.date(before) == (*fields)[1], what);
  const Result<ComparedPair> pair = ComparePair(
      {people.name(before), people.date(before), people.name(before), people.date(before)});
  FUZZ_CHECK(
      pair.ok() && static_cast<std::int32_t>(pair->dates[0].day_number) == people.days()[before],
      what);
}

float AverageOf(std::int32_t a, std::int32_t b) {
  return CompareDayCounts(static_cast<float>(a), static_cast<float>(b)).average;
}

void CheckWalks(const GroupPeople& people, std::size_t cut) {
  const std::span<const std::int32_t> days = people.days();
  std::vector<std::tuple<float, std::uint32_t, std::uint32_t>> keyed;
  for (std::uint32_t a = 0; a < days.size(); ++a) {
    for (std::uint32_t b = a + 1; b < days.size(); ++b)
      keyed.emplace_back(-AverageOf(days[a], days[b]), a, b);
  }
  std::ranges::sort(keyed);
  static const GapClasses classes;  // the same for every input
  const GapIndex index(days);
  std::size_t at = 0;
  WalkRanking(index, classes, [&](std::uint32_t a, std::uint32_t b) {
    FUZZ_CHECK(at < keyed.size() && std::get<1>(keyed[at]) == a && std::get<2>(keyed[at]) == b,
               "pair " + std::to_string(at));
    return ++at < cut;
  });
  FUZZ_CHECK(at == std::min(cut, keyed.size()), "ranking cut at " + std::to_string(at));
  for (std::uint32_t person = 0; person < days.size(); ++person) {
    std::vector<std::pair<float, std::uint32_t>> partners;
    for (std::uint32_t other = 0; other < days.size(); ++other) {
      if (other != person) partners.emplace_back(-AverageOf(days[person], days[other]), other);
    }
    std::ranges::sort(partners);
    std::size_t next = 0;
    WalkPartners(
        index, classes, days[person], person, cut, [&](std::span<const std::uint32_t> some) {
          for (const std::uint32_t partner : some) {
            FUZZ_CHECK(next < partners.size() && partners[next].second == partner,
                       "partner " + std::to_string(next) + " of " + std::to_string(person));
            ++next;
          }
          return true;
        });
    FUZZ_CHECK(next == std::min(cut, partners.size()), "partners of " + std::to_string(person));
  }
}

}  // namespace
}  // namespace velquora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velquora;
  using namespace velquora::fuzz;
  if (size < 1) return 0;
  const bool csv = (data[0] & 1) != 0, header = (data[0] & 2) != 0;
  const std::size_t cut = data[0] >> 2 == 0 ? SIZE_MAX : data[0] >> 2;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  GroupPeople people(csv, header);
  std::size_t number = 0;
  // The header is the first line that holds something: a record or a line
  // too long to read.
  bool header_pending = header;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    ++number;
    const bool is_header =
        header_pending && (line.size() > 4096 || RecordOfLine(line, {1, csv}).has_value());
    if (is_header) header_pending = false;
    CheckLine(people, line, number, csv, is_header);
    start = end + 1;
  }
  CheckWalks(people, cut);
  return 0;
}
