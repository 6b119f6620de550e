// The biorhythm chart: one row per day, the date and then an axis from -100%
// to +100% on which each person's three cycles stand as letters at
// sin(2 pi days-since-birth / length); a header names the people and, for
// two, gives their compatibility from the calculator. Plain ASCII but for
// the names, so that it prints and pastes anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velquora {

struct ChartPerson {
  std::string name;  // code-page-437 codes
  std::int64_t birth_day_number = 0;
};

class CycleChart {
 public:
  static constexpr int kDefaultWidth = 80;
  static constexpr int kMinWidth = 40;
  static constexpr int kMaxWidth = 200;
  // The date and the blank before the axis: "mm/dd/yyyy ".
  static constexpr int kDateColumns = 11;

  // One or two people; `width` (kMinWidth to kMaxWidth) is the longest a
  // row may be. The header counts days alive up to `first_day`.
  CycleChart(std::vector<ChartPerson> people, std::int64_t first_day, int width);

  // The header lines, the axis labels and the axis marker row, without
  // line ends.
  std::vector<std::string> Heading() const;
  // The row of one day.
  std::string Row(std::int64_t day_number) const;

  // Cells on the axis: odd, so that 0% has a cell of its own in the middle.
  int axis_cells() const { return axis_cells_; }
  // The cell of a cycle value from -1 to 1: the nearest, halves upward.
  int CellOf(double value) const;
  const std::vector<ChartPerson>& people() const { return people_; }
  // For two people: "Compatibility: physical 91%, ..., average 71%".
  std::string CompatibilityLine() const;

 private:
  std::vector<std::string> PersonLines() const;
  std::string AxisLabels() const;
  std::string AxisMarkers() const;

  std::vector<ChartPerson> people_;
  std::int64_t first_day_;
  int width_;
  int axis_cells_;
};

// A day count's date as mm/dd/yyyy.
std::string ChartDate(std::int64_t day_number);

}  // namespace velquora
