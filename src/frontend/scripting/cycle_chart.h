// The biorhythm chart: one row per day, the date and then an axis from -100%
// to +100% on which each person's three cycles stand as letters at
// sin(2 pi days-since-birth / length); a header names the people and, for
// two, gives their compatibility from the calculator. Plain ASCII but for
// the names, so that it prints and pastes anywhere.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dates/civil.h"

namespace velquora {

// The letters of each person's physical, emotional and intellectual cycles.
inline constexpr std::array<std::string_view, 2> kCycleLetters = {"PEI", "pei"};

struct ChartPerson {
  std::string name;  // code-page-437 codes
  std::int64_t birth_day_number = 0;
};

class CycleChart {
 public:
  static constexpr int kDefaultWidth = 80;
  static constexpr int kMinWidth = 40;
  static constexpr int kMaxWidth = 200;

  // One or two people; `width` (kMinWidth to kMaxWidth) is the longest a
  // row may be. The header counts days alive up to `first_day`; the rows
  // run to `last_day` (first_day when not given), whose date may be the
  // widest.
  CycleChart(std::vector<ChartPerson> people, std::int64_t first_day, int width,
             std::int64_t last_day = -1);

  // The header lines, the axis labels and the axis marker row, without
  // line ends.
  std::vector<std::string> Heading() const;
  // What stands under the rows of `days` days, without line ends: for more
  // than kRowsWithoutFooting, the axis marker row, its labels and the key
  // again, so that a long chart read from its end still says what its
  // letters are; nothing for fewer.
  std::vector<std::string> Footing(int days) const;
  static constexpr int kRowsWithoutFooting = 20;
  // The rows of `count` days from `first`, each ended by a line feed,
  // appended to `out`: the first day's date and cycles worked out, each
  // later day's stepped on from the day before.
  void AppendRows(std::string& out, std::int64_t first, int count) const;

  const std::vector<ChartPerson>& people() const { return people_; }

 private:
  // The cells of one cycle for each remainder of days alive on division by
  // its length, from -(length - 1) to length - 1 (negative before birth).
  struct CycleCells {
    int length = 0;
    std::vector<std::uint8_t> cell_of;  // index: remainder + length - 1
    char letter = ' ';
  };

  // One row into `row` (room for kMaxWidth); its length. `remainders`
  // holds each cycle's days alive modulo its length, the sign of the days.
  std::size_t WriteRow(char* row, const CivilDate& date, const int* remainders) const;

  // The cell of a cycle value from -1 to 1: the nearest, halves upward.
  int CellOf(double value) const;
  std::vector<std::string> PersonLines() const;
  std::vector<std::string> KeyLines() const;
  std::string AxisLabels() const;
  std::string AxisMarkers() const;

  std::vector<ChartPerson> people_;
  std::int64_t first_day_;
  int width_;
  // The date and the blanks before the axis: "mm/dd/yyyy ", a column more
  // when the rows reach five-digit years.
  int date_columns_;
  // Cells on the axis: odd, so that 0% has a cell of its own in the middle.
  int axis_cells_;
  int zero_cell_;
  std::vector<CycleCells> cycles_;  // person by person, physical first
};

// Two people's compatibility in the physical, emotional and intellectual
// cycles and on average, as the report's digits: "91", "35", "87", "71".
std::array<std::string, 4> CompatibilityFigures(const ChartPerson& first,
                                                const ChartPerson& second);

// Two people's compatibility as the chart's heading says it, in the pieces
// it wraps at: "Compatibility:", "physical 91%,", "emotional 35%,",
// "intellectual 87%,", "average 71%".
std::vector<std::string> CompatibilityPieces(const ChartPerson& first, const ChartPerson& second);

// A day count's date as mm/dd/yyyy (five digits for the years from 10000).
std::string ChartDate(std::int64_t day_number);

}  // namespace velquora
