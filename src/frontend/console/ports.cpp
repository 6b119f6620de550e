/*
 * Maps each printer condition to its fixed text; the views point at string literals and stay
 * valid.
 */
#include "frontend/console/ports.h"

namespace velquora {

std::string_view PrinterMessage(PrinterStatus status) {
  switch (status) {
    case PrinterStatus::kOk: return "";
    case PrinterStatus::kUnavailable: return "Device unavailable";
    case PrinterStatus::kTimeout: return "Device timeout";
    case PrinterStatus::kOutOfPaper: return "Out of paper";
    case PrinterStatus::kFault: return "Device fault";
    case PrinterStatus::kPermissionDenied: return "Permission denied";
    case PrinterStatus::kIoError: return "Device I/O error";
  }
  // Reached when the value matches no enumerator, as a cast integer may.
  return "Device I/O error";
}

}  // namespace velquora
