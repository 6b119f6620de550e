// The questions people ask of one person's cycles on one day: where each
// cycle stands, whether it rises or falls, and when its next critical day,
// high and low come; and the next day critical in more than one cycle.
// Every value is the one `cycles` gives for that day.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velquora {

struct CycleAnswer {
  int percent = 0;      // as cycles gives it
  bool rising = false;  // the unrounded value of the next day is higher
  // The first day on or after the day: one cycles marks critical for this
  // cycle; and one whose place in the period is the sine's highest (lowest).
  std::int64_t next_critical = 0, next_high = 0, next_low = 0;
};

struct DayAnswers {
  std::int64_t day_number = 0;
  std::int64_t days_alive = 0;
  std::array<CycleAnswer, 3> cycles{};  // physical, emotional, intellectual
  // The first day on or after the day critical in two or three cycles, and
  // which.
  std::int64_t next_multiple_critical = 0;
  std::array<bool, 3> multiple_critical{};
};

// The answers for the day `day_number` of a person born on day `birth`, not
// before it.
DayAnswers AnswersOn(std::int64_t birth, std::int64_t day_number);

// One JSON object of the answers, without a line end; `name` is UTF-8.
void AppendDayJson(std::string& out, std::string_view name, const DayAnswers& answers);

// The answers as a person reads them at a glance, each line ended; `name`
// is UTF-8 as shown.
void AppendDayText(std::string& out, std::string_view name, std::int64_t birth,
                   const DayAnswers& answers);

}  // namespace velquora
