// The printer's lines of one dialog pass, as data: the dialog sends them in
// parts between its screen lines, the command line prints them all at once,
// and both get them from here.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/driver_state.h"

namespace velquora {

// A line of items: its texts in order ({""} for an empty line), or a label
// followed by a number item and "%".
struct ReportLine {
  std::vector<std::string_view> texts;
  std::optional<float> percent;
};

// The parts of a pass's printer lines, in the order they are sent: the
// heading and the dates before the confirmation is looked at, the rest
// interleaved with the report on the screen.
enum class PrinterPart { kHeading, kDates, kPhysicalEmotional, kIntellectual, kAverage, kClosing };
inline constexpr std::array<PrinterPart, 6> kPrinterParts = {
    PrinterPart::kHeading,      PrinterPart::kDates,   PrinterPart::kPhysicalEmotional,
    PrinterPart::kIntellectual, PrinterPart::kAverage, PrinterPart::kClosing};

// The lines of one part, from the names, birth dates and percentages in
// `state`; the texts point into `state`.
std::vector<ReportLine> PrinterLines(PrinterPart part, const DriverState& state);

// Every printer line of a pass as the printer gets it, each line ended (and
// long ones wrapped) with `line_end`.
std::string PrinterBytesOfPass(const DriverState& state, std::string_view line_end);

}  // namespace velquora
