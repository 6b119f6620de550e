/*
 * Draws the chart as lines of text, which the caller receives without line ends. The constructor
 * settles the number of axis cells, and CellOf turns a value from -1 to 1 into one of them. The
 * labels, the marker row and the daily rows place their marks through CellOf after the same date
 * columns, so they line up under each other. The heading's names, legend and compatibility are
 * packed into lines by Wrap instead.
 */
#include "frontend/cycle_chart.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string_view>
#include <utility>

#include "compat/cycles.h"
#include "dates/calendar_date.h"
#include "frontend/cp437.h"
#include "frontend/pair_report.h"

namespace velquora {
namespace {

// One row of letters per person, one letter per cycle in the order of kCycleNames; with two rows,
// a third person would index past the end.
constexpr std::array<std::string_view, 2> kLetters = {"PEI", "pei"};
constexpr char kShared = '*';
constexpr char kZeroLine = '|';
constexpr char kMarker = '+';
constexpr char kRule = '-';

// The letters of a person's cycles as the header shows them: "P E I".
std::string SpacedLetters(std::string_view letters) {
  std::string spaced;
  for (char letter : letters) {
    if (!spaced.empty()) spaced += ' ';
    spaced += letter;
  }
  return spaced;
}

// Joins the pieces with blanks into lines of at most `width` columns; a
// piece that does not fit starts a new line, indented by two. A piece wider
// than the line (a long name) stands alone. `columns` counts each piece's
// cells, which for a name are its codes, not its UTF-8 bytes.
struct Piece {
  std::string text;
  std::size_t columns;
};
std::vector<std::string> Wrap(const std::vector<Piece>& pieces, int width) {
  std::vector<std::string> lines;
  std::size_t used = 0;
  for (const Piece& piece : pieces) {
    // The 1 is the joining blank. At width 40 with 30 columns used, a piece of 9 just fits (30 + 1
    // + 9 = 40), while one of 10 starts a new line and leaves 12 used.
    if (!lines.empty() && used + 1 + piece.columns <= static_cast<std::size_t>(width)) {
      lines.back() += ' ' + piece.text;
      used += 1 + piece.columns;
    } else {
      lines.push_back(lines.empty() ? piece.text : "  " + piece.text);
      // The new line is already in the list here, so a size above 1 means that it was indented.
      used = piece.columns + (lines.size() > 1 ? 2 : 0);
    }
  }
  return lines;
}

// Takes bytes for columns, which holds for ASCII text; a converted name needs its own count, as
// PersonLines gives it.
Piece Plain(std::string text) {
  const std::size_t columns = text.size();
  return {std::move(text), columns};
}

// A negative count means the birth lies after the day in question: -5 reads "born 5 days after"
// that date.
std::string DaysAlive(std::int64_t days, std::int64_t on_day) {
  if (days >= 0) return std::to_string(days) + " days alive on " + ChartDate(on_day);
  return "born " + std::to_string(-days) + " days after " + ChartDate(on_day);
}

}  // namespace

std::string ChartDate(std::int64_t day_number) {
  const CalendarDate date = DateOfDayNumber(day_number);
  // Large enough for three ints of up to 11 characters, two slashes and the terminator, 36 in all.
  char text[40];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.month, date.day, date.year);
  return text;
}

CycleChart::CycleChart(std::vector<ChartPerson> people, std::int64_t first_day, int width)
    : people_(std::move(people)), first_day_(first_day), width_(width) {
  const int cells = width_ - kDateColumns;
  // An even count gives up its last cell: width 80 leaves 69 cells, and width 81 leaves 70, cut to
  // 69 as well.
  axis_cells_ = cells % 2 == 1 ? cells : cells - 1;
}

int CycleChart::CellOf(double value) const {
  // With 69 cells, -1 falls in cell 0, 0 in cell 34 and 1 in cell 68. A value outside -1 to 1
  // would give a cell off the axis, and the callers index strings with the result unchecked.
  return static_cast<int>(std::floor((value + 1) / 2 * (axis_cells_ - 1) + 0.5));
}

std::vector<std::string> CycleChart::Heading() const {
  std::vector<std::string> lines = PersonLines();
  if (people_.size() == 2) {
    for (std::string& line : Wrap({Plain(CompatibilityLine())}, width_))
      lines.push_back(std::move(line));
  }
  std::vector<Piece> legend;
  const bool two = people_.size() == 2;
  for (std::size_t k = 0; k < kCycleNames.size(); ++k) {
    std::string letters(1, kLetters[0][k]);
    if (two) letters += std::string(" ") + kLetters[1][k];
    std::string entry = letters;
    entry.append(" ").append(kCycleNames[k]).append(" (");
    entry.append(std::to_string(static_cast<int>(kCycleLengths[k])));
    // The first entry alone spells out the unit; the others show the bare number.
    entry.append(k == 0 ? " days)," : "),");
    legend.push_back(Plain(std::move(entry)));
  }
  legend.push_back(Plain(std::string(1, kShared) + " shared cell"));
  for (std::string& line : Wrap(legend, width_))
    lines.push_back(std::move(line));
  lines.push_back("");
  lines.push_back(AxisLabels());
  lines.push_back(AxisMarkers());
  return lines;
}

std::vector<std::string> CycleChart::PersonLines() const {
  std::vector<std::string> lines;
  for (std::size_t p = 0; p < people_.size(); ++p) {
    const ChartPerson& person = people_[p];
    const std::string letters = " (" + SpacedLetters(kLetters[p]) + "):";
    const std::vector<Piece> pieces = {
        {Cp437ToUtf8(person.name) + letters, person.name.size() + letters.size()},
        Plain("born " + ChartDate(person.birth_day_number) + ","),
        Plain(DaysAlive(first_day_ - person.birth_day_number, first_day_)),
    };
    for (std::string& line : Wrap(pieces, width_))
      lines.push_back(std::move(line));
  }
  return lines;
}

std::string CycleChart::CompatibilityLine() const {
  // Reads two people without a check, so callers must make sure of them as Heading does. A float
  // holds whole day counts exactly up to 16,777,216.
  const Compatibility result = CompareDayCounts(static_cast<float>(people_[0].birth_day_number),
                                                static_cast<float>(people_[1].birth_day_number));
  std::string line = "Compatibility:";
  for (std::size_t k = 0; k < kCycleNames.size(); ++k) {
    line +=
        ' ' + std::string(kCycleNames[k]) + ' ' + PercentDigits(result.cycles[k].percent) + "%,";
  }
  return line + " average " + PercentDigits(result.average) + "%";
}

std::string CycleChart::AxisLabels() const {
  std::string labels(static_cast<std::size_t>(kDateColumns + axis_cells_), ' ');
  const std::string_view low = "-100%", zero = "0%", high = "+100%";
  labels.replace(kDateColumns, low.size(), low);
  const int zero_column = kDateColumns + CellOf(0);
  // Each replacement has the length of what it replaces, so the columns after it do not shift. At
  // width 80 the 0 stands in column 45, counted from 0, right above the middle marker.
  labels.replace(static_cast<std::size_t>(zero_column), zero.size(), zero);
  labels.replace(labels.size() - high.size(), high.size(), high);
  return labels;
}

std::string CycleChart::AxisMarkers() const {
  std::string markers(static_cast<std::size_t>(kDateColumns), ' ');
  markers.append(static_cast<std::size_t>(axis_cells_), kRule);
  for (double at : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
    const int column = kDateColumns + CellOf(at);
    markers[static_cast<std::size_t>(column)] = kMarker;
  }
  return markers;
}

std::string CycleChart::Row(std::int64_t day_number) const {
  std::string row = ChartDate(day_number) + ' ';
  const std::size_t axis = row.size();
  row.append(static_cast<std::size_t>(axis_cells_), ' ');
  row[axis + static_cast<std::size_t>(CellOf(0))] = kZeroLine;
  // Counts letters per cell apart from the row's text, because a cell may already hold the zero
  // line, which a first letter simply replaces.
  std::vector<int> letters_in(static_cast<std::size_t>(axis_cells_), 0);
  for (std::size_t p = 0; p < people_.size(); ++p) {
    const auto days = static_cast<double>(day_number - people_[p].birth_day_number);
    for (std::size_t k = 0; k < kCycleLengths.size(); ++k) {
      // Whole days: the remainder is exact, and so the value is the same
      // whatever the age.
      const double phase = std::fmod(days, kCycleLengths[k]) / kCycleLengths[k];
      // For a length of 28, day 7 gives phase 0.25, sine 1 and, with 69 cells, cell 68. Days
      // before the birth give a negative phase, which continues the same curve backwards.
      const int cell = CellOf(std::sin(2 * std::numbers::pi * phase));
      const std::size_t at = axis + static_cast<std::size_t>(cell);
      // The second letter in a cell turns it into the shared mark, and later ones keep it. On a
      // person's day of birth the three sines are 0, so their letters meet as one mark in the
      // middle.
      row[at] = ++letters_in[static_cast<std::size_t>(cell)] > 1 ? kShared : kLetters[p][k];
    }
  }
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

}  // namespace velquora
