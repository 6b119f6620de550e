/*
 * Works out where one person's cycles stand on a day and what comes next, then writes it as JSON
 * or as a table. AnswersOn takes the percents from CycleDayOf, but finds direction, critical days,
 * highs and lows from the place in each period, which is days alive modulo its length. Each wait
 * in days is added to the day number, so the answers hold absolute days. The two writers only
 * format these and reckon no cycle themselves.
 */
#include "frontend/scripting/day_answers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

#include "compat/cycles.h"
#include "frontend/scripting/cycle_days.h"
#include "frontend/scripting/script_text.h"

namespace velquora {
namespace {

// sin(2 pi remainder / length), as the cycles' values are worked out.
double Sine(std::int64_t remainder, std::int64_t length) {
  return std::sin(2 * std::numbers::pi * static_cast<double>(remainder) /
                  static_cast<double>(length));
}

// The place in the period (0 to length - 1) where the sine is highest, or
// with `lowest` lowest.
std::int64_t Extreme(std::int64_t length, bool lowest) {
  // A strict comparison keeps the earlier of two equal places. A period of 28 has its high at
  // place 7 and its low at 21; one of 23 peaks between days, and place 6 is nearer the top than 5.
  std::int64_t best = 0;
  for (std::int64_t place = 1; place < length; ++place) {
    const bool better = lowest ? Sine(place, length) < Sine(best, length)
                               : Sine(place, length) > Sine(best, length);
    if (better) best = place;
  }
  return best;
}

// Days from the place `into` the period on to the place `target`.
std::int64_t DaysUntil(std::int64_t into, std::int64_t target, std::int64_t length) {
  // The remainder of a negative difference is negative in C++, hence the second round: from 20 to
  // 5 in a period of 23, -15 becomes 8. A target already reached gives 0, so today counts.
  return ((target - into) % length + length) % length;
}

bool IsCritical(std::int64_t days_alive, std::int64_t length) {
  const std::int64_t into = days_alive % length;
  // The half is rounded down: a period of 23 is critical at places 0 and 11, one of 28 at 0 and
  // 14.
  return into == 0 || into == length / 2;
}

// The first day on or after `days_alive` critical in two or three cycles:
// two of them meet within the product of their lengths, 644 days at most.
std::int64_t DaysToMultipleCritical(std::int64_t days_alive, std::array<bool, 3>& which) {
  for (std::int64_t ahead = 0;; ++ahead) {
    int count = 0;
    for (std::size_t k = 0; k < kCycleLengths.size(); ++k) {
      // `which` is overwritten for each day tried, so on return it describes the day found and no
      // earlier one.
      which[k] = IsCritical(days_alive + ahead, static_cast<std::int64_t>(kCycleLengths[k]));
      count += which[k] ? 1 : 0;
    }
    if (count >= 2) return ahead;
  }
}

// The names of the cycles in `which`: "physical and emotional",
// "physical, emotional and intellectual".
std::string CycleList(const std::array<bool, 3>& which) {
  std::vector<std::string_view> names;
  for (std::size_t k = 0; k < kCycleNames.size(); ++k)
    if (which[k]) names.push_back(kCycleNames[k]);
  std::string list;
  for (std::size_t k = 0; k < names.size(); ++k) {
    // Two names are joined by " and " alone; with three, the comma comes only between the first
    // two.
    if (k > 0) list += k + 1 == names.size() ? " and " : ", ";
    list += names[k];
  }
  return list;
}

// The pieces one after another: g++ 12 at -O3 takes "text" + std::string
// for an overlapping copy and warns.
void AppendPieces(std::string& out, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces)
    out.append(piece);
}

void AppendPadded(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  // Text that fills its column or runs over still gets one blank, so that neighbouring columns
  // never touch.
  out.append(width > text.size() ? width - text.size() : 1, ' ');
}

}  // namespace

DayAnswers AnswersOn(std::int64_t birth, std::int64_t day_number) {
  const CycleDay day = CycleDayOf(birth, day_number);
  DayAnswers answers;
  answers.day_number = day_number;
  answers.days_alive = day.days_alive;
  for (std::size_t k = 0; k < kCycleLengths.size(); ++k) {
    const auto length = static_cast<std::int64_t>(kCycleLengths[k]);
    const std::int64_t into = day.days_alive % length;
    CycleAnswer& cycle = answers.cycles[k];
    cycle.percent = day.percents[k];
    // The last place wraps round to 0, the start of the next period. On the day of a high the next
    // sine is lower, so the cycle already counts as falling.
    cycle.rising = Sine((into + 1) % length, length) > Sine(into, length);
    // The nearer of the two critical places: at place 12 of 23, the start is 11 days off and the
    // half 22, so 11 is taken.
    cycle.next_critical =
        day_number + std::min(DaysUntil(into, 0, length), DaysUntil(into, length / 2, length));
    cycle.next_high = day_number + DaysUntil(into, Extreme(length, false), length);
    cycle.next_low = day_number + DaysUntil(into, Extreme(length, true), length);
  }
  answers.next_multiple_critical =
      day_number + DaysToMultipleCritical(day.days_alive, answers.multiple_critical);
  return answers;
}

void AppendDayJson(std::string& out, std::string_view name, const DayAnswers& answers) {
  out += "{\"name\":";
  AppendJsonString(out, name);
  // The strings made here last until the end of the whole statement, so the views in the list hold
  // throughout the call.
  AppendPieces(out, {",\"date\":\"", IsoDate(answers.day_number),
                     "\",\"days_alive\":", std::to_string(answers.days_alive), ",\"cycles\":{"});
  for (std::size_t k = 0; k < kCycleNames.size(); ++k) {
    const CycleAnswer& cycle = answers.cycles[k];
    AppendPieces(
        out, {k > 0 ? ",\"" : "\"", kCycleNames[k], "\":{\"value\":", std::to_string(cycle.percent),
              ",\"direction\":\"", cycle.rising ? "rising" : "falling", "\",\"next_critical\":\"",
              IsoDate(cycle.next_critical), "\",\"next_high\":\"", IsoDate(cycle.next_high),
              "\",\"next_low\":\"", IsoDate(cycle.next_low), "\"}"});
  }
  AppendPieces(out, {"},\"next_multiple_critical\":{\"date\":\"",
                     IsoDate(answers.next_multiple_critical), "\",\"cycles\":["});
  bool first = true;
  for (std::size_t k = 0; k < kCycleNames.size(); ++k) {
    if (!answers.multiple_critical[k]) continue;
    // The comma goes before every name but the first written, which need not be the physical
    // cycle.
    if (!first) out += ',';
    first = false;
    AppendJsonString(out, kCycleNames[k]);
  }
  out += "]}}";
}

void AppendDayText(std::string& out, std::string_view name, std::int64_t birth,
                   const DayAnswers& answers) {
  constexpr std::size_t kNameColumn = 13, kValueColumn = 5, kWordColumn = 11, kDateColumn = 12;
  AppendPieces(out, {name, ", born ", IsoDate(birth), ": ", std::to_string(answers.days_alive),
                     " days alive on ", IsoDate(answers.day_number), "\n\n"});
  AppendPadded(out, "", kNameColumn);
  out += "value  ";
  AppendPadded(out, "direction", kWordColumn);
  // Three wider than the other date columns, as the heading's 13 characters would not fit in 12;
  // the rows below must use the same width.
  AppendPadded(out, "next critical", kDateColumn + 3);
  AppendPadded(out, "next high", kDateColumn);
  out += "next low\n";
  for (std::size_t k = 0; k < kCycleNames.size(); ++k) {
    const CycleAnswer& cycle = answers.cycles[k];
    AppendPadded(out, kCycleNames[k], kNameColumn);
    const std::string value = std::to_string(cycle.percent);
    // Right-aligned in four places: "7" gets three blanks and "-100" none. A longer value would
    // wrap the unsigned count.
    out.append(kValueColumn - 1 - value.size(), ' ').append(value).append("%  ");
    AppendPadded(out, cycle.rising ? "rising" : "falling", kWordColumn);
    AppendPadded(out, IsoDate(cycle.next_critical), kDateColumn + 3);
    AppendPadded(out, IsoDate(cycle.next_high), kDateColumn);
    AppendPieces(out, {IsoDate(cycle.next_low), "\n"});
  }
  // DaysToMultipleCritical stops only at two or more, so anything but three is two.
  const auto count = std::ranges::count(answers.multiple_critical, true);
  AppendPieces(out, {"\nNext day critical in ", count == 3 ? "three" : "two",
                     " cycles: ", IsoDate(answers.next_multiple_critical), " (",
                     CycleList(answers.multiple_critical), ")\n"});
}

}  // namespace velquora
