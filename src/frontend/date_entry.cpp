#include "frontend/date_entry.h"

#include "dates/date_parser.h"
#include "dates/day_number.h"

namespace velquora {

Result<CountedDate> EnterDate(std::string_view typed) {
  const Result<DateNumbers> numbers = ReadTypedDate(typed);
  if (!numbers) return numbers.refusal();
  // The calendar counts the numbers the checker read, which are those a
  // split of the cleaned date gives.
  const Result<float> day_number = DayNumberOf(*numbers);
  if (!day_number) return day_number.refusal();
  return CountedDate{*numbers, *day_number};
}

}  // namespace velquora
