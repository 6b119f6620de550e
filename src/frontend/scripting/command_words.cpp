#include "frontend/scripting/command_words.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>

#include "dates/day_number.h"
#include "frontend/console/input_item.h"
#include "frontend/report/date_entry.h"
#include "frontend/scripting/cycle_chart.h"
#include "frontend/scripting/option_table.h"
#include "frontend/scripting/script_text.h"

namespace velquora {
namespace {

std::string TypedToday(const CivilDate& today) {
  return std::to_string(today.month) + "/" + std::to_string(today.day) + "/" +
         std::to_string(today.year);
}

}  // namespace

Result<int> WholeOptionValue(std::string_view name, std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  const bool digits_only = !text.empty() && text.front() != '-' && text.front() != '+';
  if (ec == std::errc() && end == text.data() + text.size() && digits_only && value >= low &&
      value <= high) {
    return value;
  }
  return Refusal{"option '--" + std::string(name) + "' takes a whole number from " +
                 std::to_string(low) + " to " + std::to_string(high) + ", not '" + ShownWord(text) +
                 "'"};
}

MaybeRefusal CheckOperandCount(const std::vector<std::string_view>& operands,
                               std::initializer_list<std::size_t> counts,
                               std::string_view expected) {
  const std::size_t most = *std::prev(counts.end());
  if (operands.size() > most) {
    return Refusal{"unexpected argument '" + ShownWord(operands[most]) + "'"};
  }
  if (std::ranges::find(counts, operands.size()) == counts.end()) {
    return Refusal{"expected " + std::string(expected) + ", got " +
                   std::to_string(operands.size()) + " argument(s)"};
  }
  return std::nullopt;
}

Result<std::int64_t> CountGiven(std::string_view what, std::string_view given) {
  // Longer than a prompt takes: refused as the dialog and compare refuse it.
  if (given.size() > kMaxAnswerLength) {
    return NamedRefusal(what, given, TooLongForAnAnswer(given.size()));
  }
  const Result<CountedDate> date = ReadScriptDate(given);
  if (!date) return NamedRefusal(what, given, date.refusal().text);
  return static_cast<std::int64_t>(date->day_number);
}

Result<std::int64_t> FirstDay(std::optional<std::string_view> from, int days,
                              const CivilDate& today) {
  const std::string typed_first = from ? std::string(*from) : TypedToday(today);
  const Result<std::int64_t> first_day =
      CountGiven(from ? "--from date" : "today's date", typed_first);
  if (!first_day) return first_day.refusal();
  if (*first_day + days - 1 > kLastCountedDay) {
    return Refusal{std::to_string(days) + " days from " + ChartDate(*first_day) + " run past " +
                   ChartDate(kLastCountedDay) + ", the latest day this system counts"};
  }
  return *first_day;
}

}  // namespace velquora
