// The dialog's computation on its record: the date splitter, the day-number
// calendar and the cycle compatibility calculator, each reading and writing
// the record's named fields as the dialog's steps exchange them. Each is a
// thin adapter over the value it takes from the core.
#pragma once

#include "frontend/dialog/driver_state.h"

namespace velquora {

// Reads the numbers out of an already accepted DateText into DateMonth,
// DateDay, DateYear and the three field texts. Sets DateError to
// "parser-a" only when it fails, with the numbers 0 and the field texts
// "Err.".
void SplitDate(DriverState& state);

// Reads DateMonth, DateDay and DateYear; writes DayNumber. When the working
// year cannot be counted it sets DateError to "daynum-r", DayNumber to 0 and
// YearRangeText to the explanation; otherwise DateError keeps its value.
void CountDayNumber(DriverState& state);

// Reads DayCount1 and DayCount2; writes PhysicalPercent, EmotionalPercent,
// IntellectualPercent and AveragePercent.
void CompareCycles(DriverState& state);

}  // namespace velquora
