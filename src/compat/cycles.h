// The cycle compatibility calculator: how far apart in phase two people stand
// in the physical (23-day), emotional (28-day) and intellectual (33-day)
// cycles, as percentages, and their average.
#pragma once

#include "common/driver_state.h"

namespace velquora {

// Reads DayCount1 and DayCount2; writes PhysicalPercent, EmotionalPercent,
// IntellectualPercent and AveragePercent.
void CompareCycles(DriverState& state);

}  // namespace velquora
