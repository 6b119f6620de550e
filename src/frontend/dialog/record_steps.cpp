/*
 * Moves values between the dialog's record and the core's value functions. SplitDate fills the
 * month, day and year that CountDayNumber reads, so it runs first; CompareCycles needs both day
 * counts stored beforehand, as nothing here copies DayNumber into them.
 */
#include "frontend/dialog/record_steps.h"

#include <string>
#include <string_view>

#include "compat/cycles.h"
#include "dates/date_parser.h"
#include "dates/day_number.h"

namespace velquora {
namespace {

constexpr std::string_view kFieldErrorText = "Err.";

}  // namespace

void SplitDate(DriverState& state) {
  const Result<DateFields> fields = SplitDateText(state.DateText);
  if (!fields) {
    state.DateError = fields.refusal().text;
    for (std::string* text : {&state.MonthText, &state.DayText, &state.YearText})
      text->assign(kFieldErrorText);
    // The record is never reset between passes, so without this an earlier date's numbers would
    // remain for CountDayNumber.
    state.DateMonth = state.DateDay = state.DateYear = 0;
    return;
  }
  state.DateMonth = fields->numbers.month;
  state.DateDay = fields->numbers.day;
  state.DateYear = fields->numbers.year;
  // The texts point into DateText itself; copies first.
  std::string month(fields->month_text), day(fields->day_text), year(fields->year_text);
  state.MonthText = std::move(month);
  state.DayText = std::move(day);
  state.YearText = std::move(year);
}

void CountDayNumber(DriverState& state) {
  const Result<float> count = DayNumberOf({state.DateMonth, state.DateDay, state.DateYear});
  if (count) {
    // Success leaves YearRangeText untouched, so an explanation from an earlier call stays.
    state.DayNumber = *count;
    return;
  }
  state.DateError = std::string(kCalendarName);
  state.DayNumber = 0;
  state.YearRangeText = count.refusal().text;
}

void CompareCycles(DriverState& state) {
  const Compatibility result = CompareDayCounts(state.DayCount1, state.DayCount2);
  // The link is by position alone: reordering the core's cycles would swap these percentages
  // silently.
  state.PhysicalPercent = result.cycles[0].percent;
  state.EmotionalPercent = result.cycles[1].percent;
  state.IntellectualPercent = result.cycles[2].percent;
  state.AveragePercent = result.average;
}

}  // namespace velquora
