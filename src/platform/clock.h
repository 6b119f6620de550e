// The platform's one clock: monotonic, in the milliseconds the ports speak.
// Read with clock_gettime, the same clock std::chrono::steady_clock reads,
// without a call into the C++ runtime, whose page for it would be faulted
// in before the title for this alone.
#pragma once

#include <time.h>

#include "frontend/console/ports.h"

namespace velquora {

inline Millis SteadyNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return Millis{static_cast<Millis::rep>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000};
}

}  // namespace velquora
