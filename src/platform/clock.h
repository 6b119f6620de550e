// The platform's one clock: monotonic, in the milliseconds the ports speak.
// Not for signal handlers: they keep to clock_gettime, which is
// async-signal-safe where std::chrono is not promised to be.
#pragma once

#include <chrono>

#include "frontend/console/ports.h"

namespace velquora {

inline Millis SteadyNow() {
  return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace velquora
