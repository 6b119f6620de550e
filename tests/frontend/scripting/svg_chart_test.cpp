#include "frontend/scripting/svg_chart.h"

#include <gtest/gtest.h>

namespace velquora {
namespace {

// Dates stand under every day while there is room, then every week or
// every few weeks; the picture grows with the days past its least width.
TEST(ShapeOfSvgChart, LabelsEveryDayOrEveryFewWeeks) {
  struct Case {
    int days;
    int label_every;
    double plot_width;
  };
  const Case cases[] = {{1, 1, 720},  {18, 1, 720}, {29, 1, 720},   {45, 1, 720},
                        {46, 7, 720}, {60, 7, 720}, {400, 14, 800}, {100000, 14, 200000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    const SvgChartShape shape = ShapeOfSvgChart(c.days);
    EXPECT_EQ(shape.label_every, c.label_every);
    EXPECT_DOUBLE_EQ(shape.plot_width, c.plot_width);
    EXPECT_GE(shape.day_width * shape.label_every, 16);
  }
}

}  // namespace
}  // namespace velquora
