// The printer's lines of one dialog pass, written once: the dialog sends
// them one at a time between its screen steps, and compare prints them
// all, placed and wrapped by the console's own printer-line rules.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velquora {

// What the lines of a pass are filled from.
struct PassFigures {
  std::string_view name1, name2;              // code-page-437 codes
  std::string_view birth_date1, birth_date2;  // as the checker cleaned them
  float physical = 0, emotional = 0, intellectual = 0, average = 0;
};

// The lines in the order the printer gets them.
enum class ReportLine : std::size_t {
  kHeading,
  kDates,
  kBeforeFigures,
  kPhysical,
  kEmotional,
  kIntellectual,
  kAfterFigures,
  kAverage,
  kEnd1,
  kEnd2,
  kEnd3,
  kEnd4,
};
inline constexpr std::size_t kReportLineCount = static_cast<std::size_t>(ReportLine::kEnd4) + 1;

// One line's items: its texts in order ({""} for an empty line), then for a
// figure line its number item and "%", which ends the line.
struct ReportLineItems {
  std::array<std::string_view, 5> texts{};
  std::size_t count = 0;
  std::optional<float> percent;
};

ReportLineItems ItemsOf(ReportLine line, const PassFigures& pass);

// The lines as a terminal shows them, in UTF-8 ended by line feeds: every
// code as its glyph, the control codes of a name too, so that nothing in a
// name acts on the terminal. Wrapped where the printer wraps.
std::string ShownTextOfPass(const PassFigures& pass);

}  // namespace velquora
