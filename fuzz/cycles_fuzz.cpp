// The cycles command's words through its planner, and the days it plans
// through their lines in all three forms.
//
// The input gives a name, a birth date, a first day or today and a number
// of days, the dates typed as people type them (typed_words.h). The plan
// must be made exactly when the name and both dates can be taken, the days
// fit the calendar and the first day is not before the birth; a refusal is
// showable once standard error shows it. Each day's line, checked at both
// ends of a long run, holds the day's ISO date by the tests' own calendar,
// the days alive, each cycle's whole percentage within half a point of
// 100 sin(2 pi days alive / length) (worked out from the days alive whole,
// in long double), and the cycles whose curve has a zero within the day,
// found from the multiples of half a length; in tabs, in CSV (the critical
// names in quotes when there are two or more) and as a JSON object.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/shown_text.h"
#include "frontend/scripting/cycle_days.h"
#include "frontend/scripting/cycles_command.h"
#include "fuzz_check.h"
#include "text_checks.h"
#include "typed_words.h"

namespace velquora::fuzz {
namespace {

constexpr int kDaysChecked = 40;
constexpr std::string_view kNames[] = {"physical", "emotional", "intellectual"};
constexpr int kLengths[] = {23, 28, 33};

struct Typed {
  std::string name, birth;
  std::optional<std::string> from;
  CivilDate today;
  int days = 1;
};

Typed ReadInput(FuzzedDataProvider& input) {
  Typed typed;
  typed.name = Name(input);
  typed.birth = TypedDate(input);
  if (input.ConsumeIntegralInRange(0, 3) != 0) typed.from = TypedDate(input);
  const int month = input.ConsumeIntegralInRange(1, 12);
  const int day = input.ConsumeIntegralInRange(1, 28);
  typed.today = {.year = input.ConsumeIntegralInRange(1753, 47686), .month = month, .day = day};
  typed.days = input.ConsumeBool() ? input.ConsumeIntegralInRange(1, 100000)
                                   : input.ConsumeIntegralInRange(1, 2 * kDaysChecked);
  return typed;
}

std::string Describe(const Typed& typed) {
  return "name [" + ShownText(typed.name) + "] born [" + ShownText(typed.birth) + "] from [" +
         (typed.from ? ShownText(*typed.from) : std::string("today")) + "] days " +
         std::to_string(typed.days);
}

// A zero of the curve, at a multiple of half its length, lies in the day
// from `alive` to `alive` + 1: the first multiple from `alive` on comes
// before the next day.
bool HasZeroWithin(std::int64_t alive, int length) {
  const std::int64_t first = (2 * alive + length - 1) / length;  // in half lengths
  return first * length < 2 * (alive + 1);
}

struct Expected {
  std::string date;
  std::int64_t alive = 0;
  long double values[3] = {};
  std::vector<std::string> critical;
};

Expected ExpectedDay(std::int64_t birth, std::int64_t day) {
  Expected expected;
  expected.date = IsoDateText(day);
  expected.alive = day - birth;
  for (int k = 0; k < 3; ++k) {
    expected.values[k] = 100 * std::sin(2 * std::numbers::pi_v<long double> *
                                        static_cast<long double>(expected.alive) / kLengths[k]);
    if (HasZeroWithin(expected.alive, kLengths[k])) expected.critical.emplace_back(kNames[k]);
  }
  return expected;
}

// A whole percentage as written: an optional minus, then digits without a
// leading zero, within half a point of the value.
bool NearSine(std::string_view percent, long double value) {
  const std::string_view digits = percent.substr(percent.starts_with('-') ? 1 : 0);
  if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits[0] == '0') ||
      digits.find_first_not_of("0123456789") != std::string_view::npos || percent == "-0")
    return false;
  const long whole = std::stol(std::string(percent));
  return std::fabs(static_cast<long double>(whole) - value) <= 0.5L + 1e-9L;
}

std::string Joined(const std::vector<std::string>& names, char divider) {
  std::string text;
  for (const std::string& name : names)
    text += (text.empty() ? "" : std::string(1, divider)) + name;
  return text;
}

void CheckDivided(std::string_view line, char divider, const Expected& expected,
                  const std::string& what) {
  std::string critical = Joined(expected.critical, ',');
  if (divider == ',' && expected.critical.size() > 1) critical = '"' + critical + '"';
  std::vector<std::string_view> fields = Split(line, divider);
  // CSV: the quoted critical names hold commas of their own.
  if (divider == ',' && fields.size() > 6) {
    const std::size_t at = line.find('"');
    FUZZ_CHECK(at != std::string_view::npos, what);
    fields.resize(5);
    fields.push_back(line.substr(at));
  }
  FUZZ_CHECK(fields.size() == 6, what);
  FUZZ_CHECK(fields[0] == expected.date, what);
  FUZZ_CHECK(fields[1] == std::to_string(expected.alive), what);
  for (int k = 0; k < 3; ++k)
    FUZZ_CHECK(NearSine(fields[2 + k], expected.values[k]), what);
  FUZZ_CHECK(fields[5] == critical, what);
}

void CheckJson(std::string_view line, const Expected& expected, const std::string& what) {
  const std::optional<Json> json = JsonReader(line).ReadWhole();
  FUZZ_CHECK(json && json->AsObject() && json->AsObject()->size() == 6, what);
  const Json* date = (*json)["date"];
  FUZZ_CHECK(date && date->String() && *date->String() == expected.date, what);
  const Json* alive = (*json)["days_alive"];
  FUZZ_CHECK(alive && alive->number_text == std::to_string(expected.alive), what);
  for (int k = 0; k < 3; ++k) {
    const Json* value = (*json)[std::string(kNames[k])];
    FUZZ_CHECK(value && value->Number() && NearSine(value->number_text, expected.values[k]), what);
  }
  const Json* critical = (*json)["critical"];
  FUZZ_CHECK(
      critical && critical->AsArray() && critical->AsArray()->size() == expected.critical.size(),
      what);
  for (std::size_t k = 0; k < expected.critical.size(); ++k) {
    const std::string* name = critical->AsArray()->at(k).String();
    FUZZ_CHECK(name && *name == expected.critical[k], what);
  }
}

void CheckDay(const CyclesPlan& plan, std::int64_t day, const Typed& typed) {
  const Expected expected = ExpectedDay(plan.birth_day_number, day);
  const CycleDay cycle_day = CycleDayOf(plan.birth_day_number, day);
  for (const CyclesFormat format :
       {CyclesFormat::kTabSeparated, CyclesFormat::kCsv, CyclesFormat::kJsonLines}) {
    std::string line;
    AppendCycleDay(line, cycle_day, format);
    const std::string what = Describe(typed) + "\nday " + std::to_string(day) + ": " + line;
    FUZZ_CHECK(IsShowable(line, true) && line.find('\n') == std::string::npos, what);
    if (format == CyclesFormat::kJsonLines) {
      CheckJson(line, expected, what);
    } else {
      CheckDivided(line, format == CyclesFormat::kCsv ? ',' : '\t', expected, what);
    }
  }
}

}  // namespace
}  // namespace velquora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velquora;
  using namespace velquora::fuzz;
  FuzzedDataProvider input(data, size);
  const Typed typed = ReadInput(input);
  CyclesCommand command;
  command.name = typed.name;
  command.date = typed.birth;
  if (typed.from) command.from = *typed.from;
  command.days = typed.days;
  const Result<CyclesPlan> plan = PlanCycles(command, typed.today);

  // Whether it can be planned, and if not, the first part at fault.
  std::optional<std::string> refusal;
  const std::optional<ReadDay> birth = ReadDate("date of birth", typed.birth);
  const std::optional<ReadDay> first = typed.from
                                           ? ReadFirstDay(*typed.from, CountOfToday(typed.today))
                                           : ReadDay{CountOfToday(typed.today), ""};
  if (!NameTaken(typed.name)) {
    refusal = RefusedWord("name 1", typed.name);
  } else if (!birth) {
    refusal = RefusedWord("date of birth", typed.birth);
  } else if (!first) {
    refusal = RefusedWord("--from date", *typed.from);
  } else if (first->count + typed.days - 1 > kLastDay) {
    refusal = PastTheEnd(typed.days, *first);
  } else if (first->count < birth->count) {
    refusal = BeforeBirth(*first, "the date of birth", *birth);
  }
  if (!plan) {
    FUZZ_CHECK(refusal, Describe(typed) + "\n" + ShownText(plan.refusal().text));
    CheckRefusal(plan.refusal(), *refusal, Describe(typed));
    return 0;
  }
  FUZZ_CHECK(!refusal, Describe(typed) + "\nnot refused: " + ShownText(refusal.value_or("")));
  FUZZ_CHECK(plan->birth_day_number == birth->count && plan->first_day == first->count &&
                 plan->days == typed.days,
             Describe(typed));
  std::vector<std::string> notes;
  for (const ReadDay* given : {&*birth, &*first})
    if (!given->note.empty()) notes.push_back(given->note);
  CheckNotes(plan->notes, notes, Describe(typed));
  const std::int64_t last = first->count + typed.days - 1;
  for (std::int64_t day = first->count; day <= last && day < first->count + kDaysChecked; ++day)
    CheckDay(*plan, day, typed);
  for (std::int64_t day = std::max(first->count + kDaysChecked, last - kDaysChecked + 1);
       day <= last; ++day)
    CheckDay(*plan, day, typed);
  return 0;
}
