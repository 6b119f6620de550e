// The printer when VELQUORA_PRINTER is unset or empty: the first one there
// is. The device /dev/lp0 when it exists; else, when the system's spooler
// has a default destination (what `lpstat -d` names), that destination, as
// `|lp -s` prints to it; else /dev/lp0 all the same, whose failure says
// what to set. Chosen when the first character is printed, so that neither
// the start nor a dialog without the printer asks the spooler anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/printer.h"

namespace velquora {

// What the choice asks of the system, so that tests can answer for it.
class DefaultPrinterProbe {
 public:
  virtual ~DefaultPrinterProbe() = default;
  virtual bool DeviceExists(const std::string& path) = 0;
  // What `lpstat -d` writes on standard output, or nothing when it cannot
  // be started or does not end in time.
  virtual std::optional<std::string> SpoolerDefaultReport() = 0;
};

// The destination an `lpstat -d` report names as the default ("system
// default destination: NAME"), or nothing ("no system default
// destination").
std::optional<std::string> DefaultDestinationIn(std::string_view report);

// The printer for `device`, the target of an unset or empty setting.
PrinterTarget ChooseDefaultPrinter(const PrinterTarget& device, DefaultPrinterProbe& probe);

// The same on the real system.
PrinterTarget ChooseDefaultPrinter(const PrinterTarget& device);

}  // namespace velquora
