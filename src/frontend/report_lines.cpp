#include "frontend/report_lines.h"

#include <optional>
#include <vector>

#include "common/number_text.h"
#include "frontend/printer_line.h"

namespace velquora {
namespace {

// A line of items: its texts in order ({""} for an empty line), or a label
// followed by a number item and "%", as the dialog writes them.
struct Line {
  std::vector<std::string_view> texts;
  std::optional<float> percent;
};

}  // namespace

std::string PrinterBytesOfPass(const DriverState& state, std::string_view line_end) {
  const Line empty{{""}, std::nullopt};
  const Line lines[] = {
      {{"Velquora of ", state.PersonName1, " and ", state.PersonName2, ":"}, std::nullopt},
      {{"Dates of birth are ", state.BirthDate1, " and ", state.BirthDate2, "."}, std::nullopt},
      empty,
      {{"Physical:     "}, state.PhysicalPercent},
      {{"Emotional:    "}, state.EmotionalPercent},
      {{"Intellectual: "}, state.IntellectualPercent},
      empty,
      {{"    Average:  "}, state.AveragePercent},
      empty,
      empty,
      empty,
      empty,
  };
  PrinterLineWriter writer(line_end);
  std::string bytes;
  for (const Line& line : lines) {
    std::size_t left = line.texts.size();
    for (std::string_view text : line.texts)
      writer.Item(text, !line.percent && --left == 0, bytes);
    if (!line.percent) continue;
    writer.Item(NumberItem(*line.percent), false, bytes);
    writer.Item("%", true, bytes);
  }
  return bytes;
}

}  // namespace velquora
