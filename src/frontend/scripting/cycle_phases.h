// What `cycles` says of each cycle on a day, looked up by the day's
// remainder of days alive: a long chart's days take it from a small table
// instead of working out each day anew.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "frontend/scripting/cycle_days.h"

namespace velquora {

struct CyclePhase {
  int percent = 0;
  bool critical = false;
};

class CyclePhases {
 public:
  // Each cycle's days from its start to its end, as CycleDayOf gives them.
  CyclePhases();

  // Cycle `cycle` (physical, emotional, intellectual) on a day `days_alive`
  // after the birth, which is 0 or more.
  const CyclePhase& On(std::size_t cycle, std::int64_t days_alive) const {
    const std::vector<CyclePhase>& phases = phases_[cycle];
    return phases[static_cast<std::size_t>(days_alive % static_cast<std::int64_t>(phases.size()))];
  }

 private:
  std::array<std::vector<CyclePhase>, 3> phases_;
};

}  // namespace velquora
