/*
 * Fills one table a cycle with the values of days 0 to length - 1, so that On can index by
 * remainder.
 */
#include "frontend/scripting/cycle_phases.h"

#include "compat/cycles.h"

namespace velquora {

CyclePhases::CyclePhases() {
  for (std::size_t k = 0; k < phases_.size(); ++k) {
    const auto length = static_cast<std::int64_t>(kCycleLengths[k]);
    for (std::int64_t alive = 0; alive < length; ++alive) {
      const CycleDay day = CycleDayOf(0, alive);
      phases_[k].push_back({day.percents[k], day.critical[k]});
    }
  }
}

}  // namespace velquora
