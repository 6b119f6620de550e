// How a printer condition reads in a failed expectation of the printer
// tests: its message ("Out of paper"), or "ok", not the enum's bytes.
#pragma once

#include <ostream>

#include "frontend/console/ports.h"

namespace velquora {

inline void PrintTo(PrinterStatus status, std::ostream* os) {
  *os << (status == PrinterStatus::kOk ? "ok" : PrinterMessage(status));
}

}  // namespace velquora
