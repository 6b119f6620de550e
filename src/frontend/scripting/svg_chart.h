// The biorhythm chart as an SVG picture: each person's three cycles drawn
// as smooth curves over the days asked for (the second person's dashed and
// lighter), the zero line and the lines of +100% and -100%, the dates along
// the bottom, a legend with the names and, for two people, their
// compatibility. Self-contained: no scripts, no fonts or files to fetch.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frontend/scripting/cycle_chart.h"

namespace velquora {

struct SvgChartShape {
  double plot_width = 0;  // the axis of days, in pixels
  double day_width = 0;   // one day along it
  int label_every = 1;    // days between two date labels: 1, or whole weeks
};

// The picture's proportions for `days` days: at least 720 pixels wide, and
// wider when the days need it; dates labelled every day while they have
// room, every week or every few weeks when they would crowd.
SvgChartShape ShapeOfSvgChart(int days);

// The curves' colours, physical, emotional and intellectual, as #rrggbb.
inline constexpr const char* kSvgCycleColours[3] = {"#d62728", "#2ca02c", "#1f77b4"};
// Where the plot stands in the picture, and its height from +100% to -100%.
inline constexpr double kSvgPlotLeft = 70;
inline constexpr double kSvgPlotTop = 90;
inline constexpr double kSvgPlotHeight = 300;

// The whole picture, from `first_day` on for `days` days, appended to `out`
// a line at a time: `lines_done` is called whenever `out` ends a line, and
// may write what it holds and empty it, so that a long chart never needs
// to be held whole; drawing stops once it returns false.
void DrawSvgChart(const std::vector<ChartPerson>& people, std::int64_t first_day, int days,
                  std::string& out, const std::function<bool()>& lines_done);

// The same picture, whole.
std::string SvgChart(const std::vector<ChartPerson>& people, std::int64_t first_day, int days);

}  // namespace velquora
