#include "frontend/report_lines.h"

#include "frontend/number_text.h"
#include "frontend/printer_line.h"

namespace velquora {
namespace {

const ReportLine kEmptyLine{{""}, std::nullopt};

ReportLine NumberLine(std::string_view label, float value) {
  return {{label}, value};
}

}  // namespace

std::vector<ReportLine> PrinterLines(PrinterPart part, const DriverState& state) {
  switch (part) {
    case PrinterPart::kHeading:
      return {{{"Velquora of ", state.PersonName1, " and ", state.PersonName2, ":"}, {}}};
    case PrinterPart::kDates:
      return {{{"Dates of birth are ", state.BirthDate1, " and ", state.BirthDate2, "."}, {}}};
    case PrinterPart::kPhysicalEmotional:
      return {kEmptyLine, NumberLine("Physical:     ", state.PhysicalPercent),
              NumberLine("Emotional:    ", state.EmotionalPercent)};
    case PrinterPart::kIntellectual:
      return {NumberLine("Intellectual: ", state.IntellectualPercent), kEmptyLine};
    case PrinterPart::kAverage:
      return {NumberLine("    Average:  ", state.AveragePercent)};
    case PrinterPart::kClosing:
      return {kEmptyLine, kEmptyLine, kEmptyLine, kEmptyLine};
  }
  return {};
}

std::string PrinterBytesOfPass(const DriverState& state, std::string_view line_end) {
  PrinterLineWriter writer(line_end);
  std::string bytes;
  for (PrinterPart part : kPrinterParts) {
    for (const ReportLine& line : PrinterLines(part, state)) {
      for (std::size_t k = 0; k < line.texts.size(); ++k) {
        writer.Item(line.texts[k], !line.percent && k + 1 == line.texts.size(), bytes);
      }
      if (!line.percent) continue;
      writer.Item(NumberItem(*line.percent), false, bytes);
      writer.Item("%", true, bytes);
    }
  }
  return bytes;
}

}  // namespace velquora
