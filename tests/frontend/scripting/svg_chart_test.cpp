#include "frontend/scripting/svg_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

namespace velquora {
namespace {

// A long chart is handed on in small pieces of whole lines (a curve's
// points a line at a time), which together are the whole picture; once the
// output fails, nothing more is drawn.
TEST(DrawSvgChart, HandsOnWholeLinesThatMakeThePictureAndStopsWhenAsked) {
  const std::vector<ChartPerson> people = {{"Ann", 69763}, {"Bob", 90324}};
  const std::string whole = SvgChart(people, 95000, 2000);
  std::string out, handed;
  std::size_t pieces = 0, longest = 0;
  DrawSvgChart(people, 95000, 2000, out, [&] {
    EXPECT_TRUE(out.ends_with('\n'));
    ++pieces;
    longest = std::max(longest, out.size());
    handed += out;
    out.clear();
    return true;
  });
  EXPECT_EQ(handed + out, whole);
  EXPECT_GT(pieces, 100u);
  EXPECT_LT(longest, 4096u);

  std::string stopped;
  int asked = 0;
  DrawSvgChart(people, 95000, 2000, stopped, [&] { return ++asked < 3; });
  EXPECT_EQ(asked, 3);
  EXPECT_LT(stopped.size(), whole.size() / 10);
}

}  // namespace
}  // namespace velquora
