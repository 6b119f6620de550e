/*
 * Draws cycles as letters along a text axis, with the geometry worked out once in the constructor.
 * The width gives the date column and an odd number of axis cells; CellOf maps a value from -1 to
 * 1 to a cell, and each cycle stores that cell for every remainder its days can leave. AppendRows
 * steps the date and remainders from day to day, and WriteRow looks the cells up, so no row
 * computes a sine. Heading and Footing use the same geometry, which keeps labels and markers in
 * line with the rows.
 */
#include "frontend/scripting/cycle_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>
#include <utility>

#include "compat/cycles.h"
#include "dates/civil.h"
#include "frontend/console/cp437.h"
#include "frontend/scripting/pair_report.h"

namespace velquora {
namespace {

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
    // The extra 1 is the blank between pieces. At width 20, pieces of 14 and 13 columns would need
    // 28, so the second starts a new line and `used` becomes 15 with its indent.
    if (!lines.empty() && used + 1 + piece.columns <= static_cast<std::size_t>(width)) {
      lines.back() += ' ' + piece.text;
      used += 1 + piece.columns;
    } else {
      lines.push_back(lines.empty() ? piece.text : "  " + piece.text);
      used = piece.columns + (lines.size() > 1 ? 2 : 0);
    }
  }
  return lines;
}

// Takes bytes for columns, so it suits ASCII text only; PersonLines counts the piece with the name
// itself.
Piece Plain(std::string text) {
  const std::size_t columns = text.size();
  return {std::move(text), columns};
}

std::string DaysAlive(std::int64_t days, std::int64_t on_day) {
  if (days >= 0) return std::to_string(days) + " days alive on " + ChartDate(on_day);
  return "born " + std::to_string(-days) + " days after " + ChartDate(on_day);
}

}  // namespace

std::array<std::string, 4> CompatibilityFigures(const ChartPerson& first,
                                                const ChartPerson& second) {
  const Compatibility result = CompareDayCounts(static_cast<float>(first.birth_day_number),
                                                static_cast<float>(second.birth_day_number));
  std::array<std::string, 4> figures;
  for (std::size_t k = 0; k < kCycleNames.size(); ++k)
    figures[k] = PercentDigits(result.cycles[k].percent);
  // The average takes the last slot, after the three cycles; CompatibilityPieces reads it from
  // there.
  figures[3] = PercentDigits(result.average);
  return figures;
}

std::vector<std::string> CompatibilityPieces(const ChartPerson& first, const ChartPerson& second) {
  const std::array<std::string, 4> figures = CompatibilityFigures(first, second);
  std::vector<std::string> pieces = {"Compatibility:"};
  for (std::size_t k = 0; k < kCycleNames.size(); ++k)
    pieces.push_back(std::string(kCycleNames[k]) + ' ' + figures[k] + "%,");
  pieces.push_back("average " + figures[3] + "%");
  return pieces;
}

std::string ChartDate(std::int64_t day_number) {
  std::string text;
  AppendMonthFirstDate(text, CivilDateOf(day_number));
  return text;
}

CycleChart::CycleChart(std::vector<ChartPerson> people, std::int64_t first_day, int width,
                       std::int64_t last_day)
    : people_(std::move(people)), first_day_(first_day), width_(width) {
  // With last_day left at -1 the first day decides. The later date is never the shorter one, so
  // its text sets the column for all rows.
  const std::int64_t widest_day = std::max(first_day, last_day);
  date_columns_ = static_cast<int>(ChartDate(widest_day).size()) + 1;
  // At width 80 a ten-character date takes 11 columns and leaves 69 cells, already odd; at 81 the
  // 70 left are cut to 69, and the last column stays unused.
  const int cells = width_ - date_columns_;
  axis_cells_ = cells % 2 == 1 ? cells : cells - 1;
  // CellOf reads axis_cells_, so this and the tables below must come after it is set.
  zero_cell_ = CellOf(0);
  for (std::size_t p = 0; p < people_.size(); ++p) {
    for (std::size_t k = 0; k < kCycleLengths.size(); ++k) {
      CycleCells cycle;
      cycle.length = static_cast<int>(kCycleLengths[k]);
      cycle.letter = kCycleLetters[p][k];
      // Both signs are covered because days before birth leave negative remainders. A length of 33
      // gives 65 entries, from -32 at index 0 through 0 at index 32 to 32 at index 64.
      for (int remainder = 1 - cycle.length; remainder < cycle.length; ++remainder) {
        // The remainder a row's fmod gives, and the same value from it.
        const double phase = static_cast<double>(remainder) / kCycleLengths[k];
        cycle.cell_of.push_back(
            static_cast<std::uint8_t>(CellOf(std::sin(2 * std::numbers::pi * phase))));
      }
      cycles_.push_back(std::move(cycle));
    }
  }
}

int CycleChart::CellOf(double value) const {
  // With 69 cells, -1 falls in cell 0, 0 in cell 34 and 1 in cell 68. The results stay below
  // kMaxWidth, so they fit the 8-bit table entries.
  return static_cast<int>(std::floor((value + 1) / 2 * (axis_cells_ - 1) + 0.5));
}

std::vector<std::string> CycleChart::Heading() const {
  std::vector<std::string> lines = PersonLines();
  if (people_.size() == 2) {
    // Pieces that wrap at narrow widths, one line where the width allows.
    std::vector<Piece> pieces;
    for (std::string& piece : CompatibilityPieces(people_[0], people_[1]))
      pieces.push_back(Plain(std::move(piece)));
    for (std::string& line : Wrap(pieces, width_))
      lines.push_back(std::move(line));
  }
  for (std::string& line : KeyLines())
    lines.push_back(std::move(line));
  lines.push_back("");
  lines.push_back(AxisLabels());
  lines.push_back(AxisMarkers());
  return lines;
}

std::vector<std::string> CycleChart::Footing(int days) const {
  if (days <= kRowsWithoutFooting) return {};
  // The heading's order is turned round, so that the markers again stand next to the rows.
  std::vector<std::string> lines = {AxisMarkers(), AxisLabels(), ""};
  for (std::string& line : KeyLines())
    lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> CycleChart::KeyLines() const {
  std::vector<Piece> key;
  const bool two = people_.size() == 2;
  for (std::size_t k = 0; k < kCycleNames.size(); ++k) {
    std::string letters(1, kCycleLetters[0][k]);
    if (two) letters += std::string(" ") + kCycleLetters[1][k];
    std::string entry = letters;
    entry.append(" ").append(kCycleNames[k]).append(" (");
    entry.append(std::to_string(static_cast<int>(kCycleLengths[k])));
    entry.append(k == 0 ? " days)," : "),");
    key.push_back(Plain(std::move(entry)));
  }
  key.push_back(Plain(std::string(1, kShared) + " shared cell"));
  return Wrap(key, width_);
}

std::vector<std::string> CycleChart::PersonLines() const {
  std::vector<std::string> lines;
  for (std::size_t p = 0; p < people_.size(); ++p) {
    const ChartPerson& person = people_[p];
    const std::string letters = " (" + SpacedLetters(kCycleLetters[p]) + "):";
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

std::string CycleChart::AxisLabels() const {
  std::string labels(static_cast<std::size_t>(date_columns_ + axis_cells_), ' ');
  const std::string_view low = "-100%", zero = "0%", high = "+100%";
  labels.replace(date_columns_, low.size(), low);
  // The "0" of "0%" stands in the zero line's own column, while "+100%" is set to end at the last
  // cell. Even at the smallest width the three labels do not meet.
  const int zero_column = date_columns_ + CellOf(0);
  labels.replace(static_cast<std::size_t>(zero_column), zero.size(), zero);
  labels.replace(labels.size() - high.size(), high.size(), high);
  return labels;
}

std::string CycleChart::AxisMarkers() const {
  std::string markers(static_cast<std::size_t>(date_columns_), ' ');
  markers.append(static_cast<std::size_t>(axis_cells_), kRule);
  for (double at : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
    const int column = date_columns_ + CellOf(at);
    markers[static_cast<std::size_t>(column)] = kMarker;
  }
  return markers;
}

std::size_t CycleChart::WriteRow(char* row, const CivilDate& date, const int* remainders) const {
  const auto at = static_cast<std::size_t>(WriteMonthFirstDate(row, date) - row);
  const std::size_t axis = static_cast<std::size_t>(date_columns_);
  // The row ends at its last mark: the zero line or the rightmost letter.
  std::array<std::size_t, 6> cells{};
  std::size_t end = static_cast<std::size_t>(zero_cell_) + 1;
  for (std::size_t c = 0; c < cycles_.size(); ++c) {
    const CycleCells& cycle = cycles_[c];
    cells[c] = cycle.cell_of[static_cast<std::size_t>(remainders[c] + cycle.length - 1)];
    end = std::max(end, cells[c] + 1);
  }
  // AppendRows reuses one buffer, so the gap after the date must be blanked or letters of the
  // previous row would show through.
  std::fill(row + at, row + axis + end, ' ');
  // Drawn before the letters, so a letter in the middle cell replaces the line.
  row[axis + static_cast<std::size_t>(zero_cell_)] = kZeroLine;
  // Counts the letters in each cell: the first is written as itself, and a second or third turns
  // the cell into '*', even when both belong to one person.
  std::array<std::uint8_t, kMaxWidth> letters_in{};
  for (std::size_t c = 0; c < cycles_.size(); ++c)
    row[axis + cells[c]] = ++letters_in[cells[c]] > 1 ? kShared : cycles_[c].letter;
  row[axis + end] = '\n';
  return axis + end + 1;
}

void CycleChart::AppendRows(std::string& out, std::int64_t first, int count) const {
  CivilDate date = CivilDateOf(first);
  std::array<int, 6> remainders{};
  std::array<int, 6> days{};  // days alive, their sign deciding the remainder's
  for (std::size_t c = 0; c < cycles_.size(); ++c) {
    // Cycles are stored person by person, so indexes 0 to 2 belong to the first and 3 to 5 to the
    // second.
    const std::int64_t alive = first - people_[c / kCycleLengths.size()].birth_day_number;
    days[c] = static_cast<int>(alive);
    remainders[c] = static_cast<int>(alive % cycles_[c].length);
  }
  // A row fills at most kMaxWidth columns, plus its line feed.
  char row[kMaxWidth + 2];
  for (int k = 0; k < count; ++k) {
    out.append(row, WriteRow(row, date, remainders.data()));
    date = NextDay(date);
    for (std::size_t c = 0; c < cycles_.size(); ++c) {
      // As the remainder of a division that truncates: from -(length - 1)
      // up to 0 before the birthday, then from 0 to length - 1.
      const int length = cycles_[c].length;
      ++remainders[c];
      // The sign of the old day count tells what follows remainder 0. For length 33, day -33 has
      // remainder 0 and steps to 1, which becomes -32 for day -32; day 0 also steps to 1 and keeps
      // it.
      if (days[c]++ < 0) {
        if (remainders[c] == 1) remainders[c] = 1 - length;
      } else if (remainders[c] == length) {
        remainders[c] = 0;
      }
    }
  }
}

}  // namespace velquora
