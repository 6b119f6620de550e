/*
 * Turns the words typed after a command into checked numbers and days, or into a refusal that
 * quotes what was typed. Dates go through CountGiven, which yields the day number, a note where
 * one is due and the form the date was written in; DayGiven handles words built on today and hands
 * the rest to CountGiven. FirstDay chooses between a given day and the current date, then checks
 * that the whole run of days fits the calendar. The form travels in GivenDay, so that later
 * refusals can write days the same way.
 */
#include "frontend/scripting/command_words.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>

#include "common/ascii_case.h"
#include "common/shown_text.h"
#include "dates/date_parser.h"
#include "dates/day_number.h"
#include "frontend/console/input_item.h"
#include "frontend/report/date_entry.h"
#include "frontend/scripting/cycle_chart.h"
#include "frontend/scripting/cycle_days.h"
#include "frontend/scripting/date_notes.h"
#include "frontend/scripting/option_table.h"
#include "frontend/scripting/script_text.h"

namespace velquora {
namespace {

std::string TypedToday(const CivilDate& today) {
  return std::to_string(today.month) + "/" + std::to_string(today.day) + "/" +
         std::to_string(today.year);
}

constexpr std::string_view kToday = "today";

// Matches by prefix, so "todayish" counts too: DayGiven then refuses it with a hint on how to
// write today, instead of passing it to the date reader.
bool SaysToday(std::string_view word) {
  return word.size() >= kToday.size() && AsciiLower(word.substr(0, kToday.size())) == kToday;
}

// The days after (or, negative, before) today that a word of SaysToday
// names: "today", "today+7", "today-3"; nothing for any other such word.
std::optional<std::int64_t> DaysFromToday(std::string_view word) {
  // Needs a word that SaysToday accepted. "today-3" leaves "-3", then "3", and gives -3; "today+"
  // has nothing after its sign and is turned down.
  word.remove_prefix(kToday.size());
  if (word.empty()) return 0;
  const bool before = word.front() == '-';
  if (!before && word.front() != '+') return std::nullopt;
  word.remove_prefix(1);
  // More digits than any span of the calendar needs are not read.
  constexpr std::size_t kMostDigits = 9;
  if (word.empty() || word.size() > kMostDigits ||
      !std::ranges::all_of(word, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // Nine digits at most always fit in 64 bits, so the result of from_chars needs no check.
  std::int64_t days = 0;
  std::from_chars(word.data(), word.data() + word.size(), days);
  return before ? -days : days;
}

// A day named in the form `given` was typed in.
std::string DayInFormOf(std::int64_t day_number, const GivenDay& given) {
  return given.month_first ? ChartDate(day_number) : IsoDate(day_number);
}

}  // namespace

Result<int> WholeOptionValue(std::string_view name, std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars itself takes a leading minus, so "-0" would pass a range starting at 0 without
  // this. Comparing `end` turns down "12x", and a number too large for int sets `ec`.
  const bool digits_only = !text.empty() && text.front() != '-' && text.front() != '+';
  if (ec == std::errc() && end == text.data() + text.size() && digits_only && value >= low &&
      value <= high) {
    return value;
  }
  return Refusal{"option '--" + std::string(name) + "' takes a whole number from " +
                 std::to_string(low) + " to " + std::to_string(high) + ", not " + QuotedText(text)};
}

MaybeRefusal CheckOperandCount(const std::vector<std::string_view>& operands,
                               std::initializer_list<std::size_t> counts,
                               std::string_view expected) {
  // The last count is taken as the largest, so the list must not be empty and must end with it.
  // With {4}, a fifth operand is quoted as unexpected, while three operands get the expected names
  // and the number found.
  const std::size_t most = *std::prev(counts.end());
  if (operands.size() > most) {
    return Refusal{"unexpected argument " + QuotedText(operands[most])};
  }
  if (std::ranges::find(counts, operands.size()) == counts.end()) {
    return Refusal{"expected " + std::string(expected) + ", got " +
                   std::to_string(operands.size()) + " argument(s)"};
  }
  return std::nullopt;
}

Result<GivenDay> CountGiven(std::string_view what, std::string_view given) {
  // Longer than a prompt takes: refused as the dialog and compare refuse it.
  if (given.size() > kMaxAnswerLength) {
    return NamedRefusal(what, given, TooLongForAnAnswer(given.size()));
  }
  const Result<CountedDate> date = ReadScriptDate(given);
  if (!date) return NamedRefusal(what, given, date.refusal().text);
  GivenDay day{static_cast<std::int64_t>(date->day_number), {}, !GivenAsIsoDate(given)};
  if (const DateNoteKinds kinds = NoteKindsOf(date->numbers); kinds != 0) {
    day.note = DateNote(what, given, date->numbers, kinds);
  }
  return day;
}

Result<GivenDay> DayGiven(std::string_view what, std::string_view given, const CivilDate& today) {
  if (given.size() > kMaxAnswerLength) return CountGiven(what, given);
  const std::string word = RemoveBlanks(given);
  if (!SaysToday(word)) return CountGiven(what, given);
  const std::optional<std::int64_t> after = DaysFromToday(word);
  if (!after) {
    return NamedRefusal(what, given, "write today, today+N or today-N, N a whole number of days");
  }
  // The offset has at most nine digits, so the sum cannot overflow and the range can be checked
  // after adding.
  const std::int64_t day = CivilDayNumber(today) + *after;
  if (day < kFirstCountedDay || day > kLastCountedDay) {
    return NamedRefusal(what, given,
                        "that day is outside " + ChartDate(kFirstCountedDay) + " to " +
                            ChartDate(kLastCountedDay) + ", the days this system counts");
  }
  return GivenDay{day, {}};
}

Result<GivenDay> FirstDay(std::optional<std::string_view> from, int days, const CivilDate& today) {
  Result<GivenDay> first_day =
      from ? DayGiven("--from date", *from, today) : CountGiven("today's date", TypedToday(today));
  if (!first_day) return first_day.refusal();
  // The current date was put in month-first form only to be read by CountGiven; clearing the flag
  // makes refusals write it as YYYY-MM-DD.
  if (!from) first_day->month_first = false;
  // The first day is itself one of the days, hence the minus one: a run of 1 may start on the
  // calendar's last day, a run of 2 may not.
  if (first_day->day_number + days - 1 > kLastCountedDay) {
    return Refusal{std::to_string(days) + " days from " +
                   DayInFormOf(first_day->day_number, *first_day) + " run past " +
                   DayInFormOf(kLastCountedDay, *first_day) +
                   ", the latest day this system counts"};
  }
  return first_day;
}

MaybeRefusal CheckNotBeforeBirth(const GivenDay& first_day, const GivenDay& birth,
                                 std::string_view whose) {
  // The day of birth itself passes, as day 0. CycleDayOf needs this order, since it indexes its
  // table by the remainder of the days alive.
  if (first_day.day_number >= birth.day_number) return std::nullopt;
  return Refusal{"the first day, " + DayInFormOf(first_day.day_number, first_day) + ", is before " +
                 std::string(whose) + ", " + DayInFormOf(birth.day_number, birth) +
                 ": the cycles start on the day of birth"};
}

}  // namespace velquora
