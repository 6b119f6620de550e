// The printer's lines of one dialog pass as bytes, for the command line to
// print what the dialog's printer gets: the same lines, placed and wrapped
// by the console's own printer-line rules.
#pragma once

#include <string>
#include <string_view>

#include "common/driver_state.h"

namespace velquora {

// The heading and dates lines and the report's printer lines, from the
// names, birth dates and percentages in `state`, each line ended (and long
// ones wrapped) with `line_end`.
std::string PrinterBytesOfPass(const DriverState& state, std::string_view line_end);

}  // namespace velquora
