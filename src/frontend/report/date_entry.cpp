#include "frontend/report/date_entry.h"

#include "dates/date_parser.h"
#include "dates/date_reasons.h"
#include "dates/day_number.h"
#include "frontend/console/input_item.h"

namespace velquora {

Result<CountedDate> EnterDate(std::string_view typed) {
  const Result<TypedDate> numbers = ReadTypedDate(typed);
  if (!numbers) return numbers.refusal();
  // The calendar counts the numbers the checker read, which are those a
  // split of the cleaned date gives.
  const Result<float> day_number = DayNumberOf(*numbers);
  if (!day_number) return day_number.refusal();
  return CountedDate{*numbers, *day_number, typed};
}

namespace {

// The checker's refusal said in words, unless the date is an ISO one.
Result<TypedDate> ReadRefusedDate(std::string_view item) {
  // Most dates hold no blank: nothing to copy.
  if (item.find_first_of(" \t") == std::string_view::npos) {
    if (LooksLikeIsoDate(item)) return ReadIsoDate(item);
    return Refusal{WhyCheckerRefuses(item)};
  }
  const std::string cleaned = RemoveBlanks(item);
  if (LooksLikeIsoDate(cleaned)) return ReadIsoDate(cleaned);
  return Refusal{WhyCheckerRefuses(cleaned)};
}

}  // namespace

Result<CountedDate> ReadScriptDate(std::string_view given) {
  const Result<std::string_view> item = InputItemOf(given);
  if (!item) return item.refusal();
  Result<TypedDate> numbers = ReadTypedDate(*item);
  if (!numbers) numbers = ReadRefusedDate(*item);
  if (!numbers) return numbers.refusal();
  const Result<float> day_number = DayNumberOf(*numbers);
  if (!day_number) return day_number.refusal();
  return CountedDate{*numbers, *day_number, *item};
}

bool GivenAsIsoDate(std::string_view given) {
  const Result<std::string_view> item = InputItemOf(given);
  return item && !ReadTypedDate(*item) && LooksLikeIsoDate(RemoveBlanks(*item));
}

}  // namespace velquora
