#include "frontend/scripting/svg_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "frontend/scripting/chart_markup.h"

namespace velquora {
namespace {

// Dates stand under every day while there is room, then every week or
// every few weeks; the picture grows with the days past its least width,
// measured from the first day's point to the last's.
TEST(ShapeOfSvgChart, LabelsEveryDayOrEveryFewWeeks) {
  struct Case {
    int days;
    int label_every;
    double plot_width;
    int steps_per_day;
  };
  const Case cases[] = {{1, 1, 720, 8},    {2, 1, 720, 8},    {29, 1, 720, 8},
                        {46, 1, 720, 5},   {47, 7, 720, 5},   {61, 7, 720, 4},
                        {361, 14, 720, 1}, {400, 14, 798, 1}, {100000, 14, 199998, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    const SvgChartShape shape = ShapeOfSvgChart(c.days);
    EXPECT_EQ(shape.label_every, c.label_every);
    EXPECT_DOUBLE_EQ(shape.plot_width, c.plot_width);
    EXPECT_EQ(shape.steps_per_day, c.steps_per_day);
    EXPECT_GE(shape.day_width * shape.label_every, 16);
  }
}

struct Drawn {
  std::string svg;
  std::int64_t first = 0;
  int days = 0;
};

Drawn Draw(const std::vector<ChartPerson>& people, std::int64_t first, int days,
           std::int64_t today = 0) {
  UnlimitedStream stream;
  WriteSvgChart({people, first, days, today}, SvgForm::kFile, stream);
  return {stream.text, first, days};
}

// The x of each day, from the picture's own date labels: the first's and
// the last's, the days evenly between.
struct DayAxis {
  double first_x = 0, last_x = 0;
  int days = 1;
  double XOf(int day) const {
    return days == 1 ? first_x : first_x + (last_x - first_x) * day / (days - 1);
  }
  int DayAt(double x) const {
    return days == 1
               ? 0
               : static_cast<int>(std::lround((x - first_x) * (days - 1) / (last_x - first_x)));
  }
};

DayAxis AxisOf(const Drawn& drawn) {
  const std::vector<Element> dates = DateLabels(drawn.svg);
  EXPECT_FALSE(dates.empty());
  if (dates.empty()) return {};
  return {Number(dates.front(), "x"), Number(dates.back(), "x"), drawn.days};
}

const std::vector<ChartPerson> kAnnAndBob = {{"Ann", CountOf(1943, 9, 15)},
                                             {"Bob", CountOf(1999, 12, 31)}};

// The dots on the zero line are exactly the critical days of each cycle of
// each person, as the test's own calendar finds them (days alive mod length
// 0 or half the length rounded down, none before the birth), each in the
// colour of its cycle's curve: filled for the first person, a ring for the
// second; and there is no other circle.
TEST(SvgChart, DotsOnTheZeroLineAtEveryCriticalDay) {
  struct Case {
    std::vector<ChartPerson> people;
    std::int64_t first;
    int days;
  };
  const Case cases[] = {
      {kAnnAndBob, CountOf(2026, 6, 15), 29},
      {kAnnAndBob, CountOf(2026, 6, 15), 400},
      // Born within the chart: nothing before, all three on the birthday.
      {{{"Cy", CountOf(2000, 1, 10)}}, CountOf(2000, 1, 1), 40},
      {{{"Cy", CountOf(2000, 1, 10)}}, CountOf(2000, 1, 10), 1},
  };
  const int lengths[] = {23, 28, 33};
  const char* names[] = {"physical", "emotional", "intellectual"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.days) + " days from " + std::to_string(c.first));
    const Drawn drawn = Draw(c.people, c.first, c.days);
    const DayAxis axis = AxisOf(drawn);
    std::set<std::tuple<int, std::string, std::string>> expected, found;
    for (int day = 0; day < c.days; ++day) {
      for (std::size_t p = 0; p < c.people.size(); ++p) {
        const std::int64_t alive = c.first + day - c.people[p].birth_day_number;
        for (int k = 0; k < 3 && alive >= 0; ++k) {
          if (alive % lengths[k] == 0 || alive % lengths[k] == lengths[k] / 2)
            expected.insert({day, names[k], std::to_string(p + 1)});
        }
      }
    }
    const std::vector<Element> circles = Elements(drawn.svg, "circle");
    const double zero = AxisY(drawn.svg, "0%");
    for (const Element& circle : circles) {
      const std::string cls = Attribute(circle, "class");
      ASSERT_TRUE(cls.starts_with("critical ")) << circle.text;
      const std::string cycle = cls.substr(9), person = Attribute(circle, "data-person");
      const int day = axis.DayAt(Number(circle, "cx"));
      EXPECT_NEAR(Number(circle, "cx"), axis.XOf(day), 0.11) << circle.text;
      EXPECT_DOUBLE_EQ(Number(circle, "cy"), zero) << circle.text;
      found.insert({day, cycle, person});
      const std::string colour = Attribute(Curve(drawn.svg, cycle, person), "stroke");
      EXPECT_EQ(Attribute(circle, person == "1" ? "fill" : "stroke"), colour) << circle.text;
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(circles.size(), expected.size());
  }
}

// A line marked today when today is one of the days, at that day's x and
// across the plot; none otherwise.
TEST(SvgChart, TodayLineWhenTodayIsInTheSpan) {
  const std::int64_t first = CountOf(2026, 6, 15);
  struct Case {
    std::int64_t today;
    int days;
    int day;  // -1: no line
  };
  const Case cases[] = {{first - 1, 29, -1},    {first, 29, 0},       {first + 10, 29, 10},
                        {first + 28, 29, 28},   {first + 29, 29, -1}, {first, 1, 0},
                        {first + 200, 400, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.today - first) + " of " + std::to_string(c.days));
    const Drawn drawn = Draw(kAnnAndBob, first, c.days, c.today);
    std::vector<Element> lines;
    for (const Element& line : Elements(drawn.svg, "line")) {
      if (Attribute(line, "class") == "today") lines.push_back(line);
    }
    const bool labelled = drawn.svg.find(">today</text>") != std::string::npos;
    if (c.day < 0) {
      EXPECT_TRUE(lines.empty());
      EXPECT_FALSE(labelled);
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(labelled);
    EXPECT_NEAR(Number(lines[0], "x1"), AxisOf(drawn).XOf(c.day), 0.11);
    EXPECT_EQ(Attribute(lines[0], "x1"), Attribute(lines[0], "x2"));
    EXPECT_LE(Number(lines[0], "y1"), AxisY(drawn.svg, "+100%"));
    EXPECT_GE(Number(lines[0], "y2"), AxisY(drawn.svg, "-100%"));
  }
}

// The plot runs from the first date label to the last, which is the last
// day's, however many days the labels skip.
TEST(SvgChart, DatesEndWhereThePlotEnds) {
  for (const int days : {2, 29, 45, 60, 365, 1000}) {
    SCOPED_TRACE(days);
    const std::int64_t first = CountOf(2026, 6, 15);
    const Drawn drawn = Draw(kAnnAndBob, first, days);
    const std::vector<Element> dates = DateLabels(drawn.svg);
    ASSERT_GE(dates.size(), 2u);
    EXPECT_EQ(dates.front().content, IsoText(first));
    EXPECT_EQ(dates.back().content, IsoText(first + days - 1));
    const Element top = AxisLine(drawn.svg, "+100%");
    EXPECT_EQ(Attribute(top, "x1"), Attribute(dates.front(), "x"));
    EXPECT_EQ(Attribute(top, "x2"), Attribute(dates.back(), "x"));
    // Each curve from the first day's x to the last's.
    for (const Element& path : Elements(drawn.svg, "path")) {
      const std::vector<double> xs = PathXs(Attribute(path, "d"));
      ASSERT_FALSE(xs.empty());
      EXPECT_EQ(xs.front(), Number(dates.front(), "x"));
      EXPECT_NEAR(xs.back(), Number(dates.back(), "x"), 0.11);
    }
    // Labels never crowd each other.
    for (std::size_t k = 1; k < dates.size(); ++k)
      EXPECT_GE(Number(dates[k], "x") - Number(dates[k - 1], "x"), 16 - 0.11);
  }
}

// The curves: one path a cycle and person, classed by cycle and person;
// each cycle in a colour of its own and the same line pattern for both,
// one of them solid; the second person's thinner; a label at the right
// end of each, level with its last point unless another is near.
TEST(SvgChart, CurvesByColourPatternAndWeightLabelledAtTheirEnds) {
  struct Case {
    std::vector<ChartPerson> people;
    std::vector<std::string> labels;  // physical, emotional, intellectual, person by person
  };
  const Case cases[] = {
      {{kAnnAndBob[0]}, {"physical", "emotional", "intellectual"}},
      {kAnnAndBob, {"P Ann", "E Ann", "I Ann", "p Bob", "e Bob", "i Bob"}},
      {{{"Bartholomew", CountOf(1943, 9, 15)}, kAnnAndBob[1]},
       {"P Bartholom\u2026", "E Bartholom\u2026", "I Bartholom\u2026", "p Bob", "e Bob", "i Bob"}},
  };
  const std::string cycles[] = {"physical", "emotional", "intellectual"};
  for (const Case& c : cases) {
    for (const int days : {1, 29}) {
      SCOPED_TRACE(c.labels[0] + " " + std::to_string(days));
      const Drawn drawn = Draw(c.people, CountOf(2026, 6, 15), days);
      EXPECT_EQ(Elements(drawn.svg, "path").size(), 3 * c.people.size());
      std::set<std::string> colours, solid;
      const double right = Number(AxisLine(drawn.svg, "+100%"), "x2");
      for (std::size_t p = 0; p < c.people.size(); ++p) {
        for (std::size_t k = 0; k < 3; ++k) {
          const std::string person = std::to_string(p + 1);
          const Element curve = Curve(drawn.svg, cycles[k], person);
          const Element first = Curve(drawn.svg, cycles[k], "1");
          EXPECT_EQ(Attribute(curve, "stroke"), Attribute(first, "stroke"));
          EXPECT_EQ(Attribute(curve, "stroke-dasharray"), Attribute(first, "stroke-dasharray"));
          if (p == 1) {
            EXPECT_LT(Number(curve, "stroke-width"), Number(first, "stroke-width"));
          }
          colours.insert(Attribute(curve, "stroke"));
          if (Attribute(curve, "stroke-dasharray").empty()) solid.insert(cycles[k]);
          const Element label = Label(drawn.svg, cycles[k], person);
          EXPECT_EQ(label.content, c.labels[p * 3 + k]);
          EXPECT_GT(Number(label, "x"), days == 1 ? Number(DateLabels(drawn.svg)[0], "x") : right);
        }
      }
      EXPECT_EQ(colours.size(), 3u);
      EXPECT_EQ(solid.size(), 1u);
      std::vector<double> ys;
      for (const Element& label : Elements(drawn.svg, "text")) {
        if (Attribute(label, "class").starts_with("label ")) ys.push_back(Number(label, "y"));
      }
      std::ranges::sort(ys);
      for (std::size_t k = 1; k < ys.size(); ++k)
        EXPECT_GE(ys[k] - ys[k - 1], 13 - 0.11);
    }
  }
}

// One day is a short level mark of each value, centred on its date, so
// that the picture still shows where each cycle stands.
TEST(SvgChart, OneDayIsAMarkOfEachValue) {
  const Drawn drawn = Draw(kAnnAndBob, CountOf(2026, 6, 15), 1);
  const std::vector<Element> dates = DateLabels(drawn.svg);
  ASSERT_EQ(dates.size(), 1u);
  const double x = Number(dates[0], "x");
  for (const Element& path : Elements(drawn.svg, "path")) {
    SCOPED_TRACE(path.text);
    const std::vector<double> xs = PathXs(Attribute(path, "d"));
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_GE(xs[1] - xs[0], 20);
    EXPECT_DOUBLE_EQ((xs[0] + xs[1]) / 2, x);
  }
}

// The heading is drawn in the picture, not only in its title: the names
// with their birth dates, the span, and for two the compatibility line.
TEST(SvgChart, HeadingInThePicture) {
  const Drawn drawn = Draw(kAnnAndBob, CountOf(2026, 6, 15), 29);
  std::vector<std::string> texts;
  for (const Element& text : Elements(drawn.svg, "text"))
    texts.push_back(text.content);
  const std::string expected[] = {
      "Biorhythm of Ann and Bob, 2026-06-15 to 2026-07-13",
      "Ann (P E I), born 1943-09-15",
      "Bob (p e i), born 1999-12-31",
      "Compatibility: physical 91%, emotional 35%, intellectual 87%, average 71%",
  };
  for (const std::string& line : expected)
    EXPECT_NE(std::ranges::find(texts, line), texts.end()) << line;
  const Drawn one = Draw({kAnnAndBob[0]}, CountOf(2026, 6, 15), 1);
  EXPECT_NE(one.svg.find(">Biorhythm of Ann, 2026-06-15</text>"), std::string::npos);
  EXPECT_NE(one.svg.find(">Ann, born 1943-09-15</text>"), std::string::npos);
  EXPECT_EQ(one.svg.find("Compatibility"), std::string::npos);
}

// Names are shown as their glyphs and escaped: no markup of theirs and no
// control byte reaches the picture.
TEST(SvgChart, NamesAreEscapedGlyphs) {
  const std::vector<ChartPerson> people = {{"<b>&\"'\x01", CountOf(1943, 9, 15)},
                                           {"\x7f\x1b", CountOf(1999, 12, 31)}};
  const Drawn drawn = Draw(people, CountOf(2026, 6, 15), 29);
  EXPECT_NE(drawn.svg.find("<title>Biorhythm of &lt;b&gt;&amp;&quot;'\u263a and \u2302\u2190,"),
            std::string::npos);
  EXPECT_NE(drawn.svg.find(">P &lt;b&gt;&amp;&quot;'\u263a</text>"), std::string::npos);
  EXPECT_EQ(drawn.svg.find("<b>"), std::string::npos);
  EXPECT_TRUE(std::ranges::none_of(drawn.svg, [](char c) {
    return (static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f;
  }));
}

}  // namespace
}  // namespace velquora
