/*
 * Builds the chart as SVG text appended to a string. DrawSvgChart makes a Picture, which works out
 * its proportions from the number of days and then emits the heading, legend, axes, date labels
 * and curves in that order. At line ends along the way a callback may empty the string, and its
 * answer decides whether the label and curve loops go on. SvgChart takes the same path with a
 * callback that empties nothing and always agrees. At least one person and one day are needed,
 * since the first name is read and widths are divided by the days.
 */
#include "frontend/scripting/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <string_view>

#include "compat/cycles.h"
#include "frontend/console/cp437.h"
#include "frontend/scripting/cycle_days.h"

namespace velquora {
namespace {

constexpr double kMinPlotWidth = 720;
constexpr double kMostDayWidth = 40;
constexpr double kRightMargin = 30;
constexpr double kBottomMargin = 90;
// Rotated date labels need this much room each.
constexpr double kLabelRoom = 16;
constexpr std::string_view kFont = "font-family=\"sans-serif\"";

// One decimal, a tenth of a pixel. The decimal mark follows the C locale, so choosing one with a
// decimal comma would spoil every coordinate.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Text for XML character data and attribute values.
std::string Escaped(std::string_view text) {
  // Works byte by byte on UTF-8, as no byte of a multi-byte character equals one of these signs.
  // The apostrophe is left alone, so attribute values must stand in double quotes.
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// A name's codes as their glyphs: code page 437 has a glyph for every code
// but 0, a blank, so no control character reaches the XML, which allows none.
std::string ShownName(const std::string& codes) {
  return Escaped(Cp437ToUtf8(codes));
}

// SVG's y grows downwards, so the value is turned over: 1 gives 90, 0 gives 240 and -1 gives 390.
double YOf(double value) {
  return kSvgPlotTop + (1 - value) / 2 * kSvgPlotHeight;
}

// A curve's path data is broken into lines of this many points, so that a
// long chart goes out in pieces of whole lines.
constexpr long kPointsALine = 64;

// Draws one chart, once. It keeps references to the people, the output and the callback, which
// must all outlive it.
class Picture {
 public:
  Picture(const std::vector<ChartPerson>& people, std::int64_t first_day, int days,
          std::string& out, const std::function<bool()>& lines_done)
      : people_(people),
        first_day_(first_day),
        days_(days),
        shape_(ShapeOfSvgChart(days)),
        out_(out),
        lines_done_(lines_done) {}

  void Draw() {
    // For 30 days this is 70 + 720 + 30 = 820 wide; the height is 90 + 300 + 90 = 480 for any
    // number of days.
    const double width = kSvgPlotLeft + shape_.plot_width + kRightMargin;
    const double height = kSvgPlotTop + kSvgPlotHeight + kBottomMargin;
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + Number(width) +
            "\" height=\"" + Number(height) + "\" viewBox=\"0 0 " + Number(width) + " " +
            Number(height) + "\">\n";
    out_ += "<title>" + Title() + "</title>\n";
    // SVG paints in document order, so the white background has to come before everything visible.
    out_ += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    Legend();
    Axes();
    // What stands so far does not grow with the number of days, so one call covers it; the labels
    // and curves make their own calls.
    LinesDone();
    DateLabels();
    // Curves come last, to lie over the axis lines, the second person's over the first's.
    for (std::size_t p = 0; p < people_.size(); ++p) {
      for (std::size_t k = 0; k < kCycleLengths.size(); ++k)
        Curve(p, k);
    }
    out_ += "</svg>\n";
    LinesDone();
  }

 private:
  // `out_` ends a line: it may go out. Once the output fails, nothing
  // more is drawn.
  void LinesDone() { going_ = going_ && lines_done_(); }

  // Takes fractions of a day, as the curves need: at 24 pixels a day, 1.5 days lies at 70 + 36 =
  // 106.
  double XOf(double days_from_first) const {
    return kSvgPlotLeft + days_from_first * shape_.day_width;
  }

  std::string Title() const {
    std::string title = "Biorhythm of " + ShownName(people_[0].name);
    if (people_.size() == 2) title += " and " + ShownName(people_[1].name);
    // The first day counts among `days_`, so the last one shown is `days_ - 1` later.
    return title + ", " + IsoDate(first_day_) + " to " + IsoDate(first_day_ + days_ - 1);
  }

  // The text chart's compatibility line, whole.
  std::string CompatibilityText() const {
    std::string text;
    for (const std::string& line :
         CycleChart(people_, first_day_, CycleChart::kMaxWidth).CompatibilityLines()) {
      if (!text.empty()) text += ' ';
      text += line;
    }
    return text;
  }

  // The second person's curves are dashed and lighter.
  static std::string Stroke(std::size_t person, std::size_t cycle) {
    // Both the legend's samples and the curves take their attributes from here, so a change keeps
    // them matching.
    std::string stroke = "stroke=\"" + std::string(kSvgCycleColours[cycle]) + "\"";
    if (person == 0) return stroke + " stroke-width=\"2.5\"";
    return stroke + " stroke-width=\"2\" stroke-dasharray=\"7 4\" stroke-opacity=\"0.55\"";
  }

  void Legend() {
    double y = 22;
    for (std::size_t p = 0; p < people_.size(); ++p, y += 20) {
      out_ += "<text x=\"10\" y=\"" + Number(y + 4) + "\" " + std::string(kFont) +
              " font-size=\"13\">" + ShownName(people_[p].name) + ", born " +
              IsoDate(people_[p].birth_day_number) + "</text>\n";
      // Three samples 110 apart take 330, so they end at the plot's right edge: for a plot 720
      // wide they start at 460, 570 and 680, and the edge is at 790.
      double x = kSvgPlotLeft + shape_.plot_width - 330;
      for (std::size_t k = 0; k < kCycleNames.size(); ++k, x += 110) {
        out_ += "<line x1=\"" + Number(x) + "\" y1=\"" + Number(y) + "\" x2=\"" + Number(x + 24) +
                "\" y2=\"" + Number(y) + "\" " + Stroke(p, k) + "/>\n";
        out_ += "<text x=\"" + Number(x + 28) + "\" y=\"" + Number(y + 4) + "\" " +
                std::string(kFont) + " font-size=\"12\">" + std::string(kCycleNames[k]) +
                "</text>\n";
      }
    }
    // After two rows, at 22 and 42, `y` is 62, so this line still fits above the plot's top at 90.
    if (people_.size() == 2) {
      out_ += "<text x=\"10\" y=\"" + Number(y + 4) + "\" " + std::string(kFont) +
              " font-size=\"13\">" + Escaped(CompatibilityText()) + "</text>\n";
    }
  }

  void Axes() {
    const std::string left = Number(kSvgPlotLeft), right = Number(kSvgPlotLeft + shape_.plot_width);
    for (const double value : {1.0, 0.0, -1.0}) {
      const std::string y = Number(YOf(value));
      // An exact comparison is enough, as the values are the literals above and not computed.
      const bool zero = value == 0;
      Append({"<line x1=\"", left, "\" y1=\"", y, "\" x2=\"", right, "\" y2=\"", y, "\" stroke=\"",
              zero ? "#444444" : "#aaaaaa", "\" stroke-width=\"1\"/>\n"});
      const char* label = value > 0 ? "+100%" : zero ? "0%" : "-100%";
      Append({"<text x=\"", Number(kSvgPlotLeft - 8), "\" y=\"", Number(YOf(value) + 4), "\" ",
              kFont, " font-size=\"11\" text-anchor=\"end\">", label, "</text>\n"});
    }
  }

  void DateLabels() {
    const double bottom = YOf(-1);
    const std::string tick_top = Number(bottom), tick_bottom = Number(bottom + 5);
    const std::string y = Number(bottom + 12);
    // Steps by `label_every`, so with weekly labels the last day may have none.
    for (int day = 0; day < days_ && going_; day += shape_.label_every) {
      const std::string x = Number(XOf(day));
      Append({"<line x1=\"", x, "\" y1=\"", tick_top, "\" x2=\"", x, "\" y2=\"", tick_bottom,
              "\" stroke=\"#444444\" stroke-width=\"1\"/>\n"});
      // Anchored at its end and turned about that same point, the date ends under its tick and
      // runs down to the left, into the bottom margin.
      Append({"<text x=\"", x, "\" y=\"", y, "\" ", kFont,
              " font-size=\"10\" text-anchor=\"end\" transform=\"rotate(-50 ", x, " ", y, ")\">",
              IsoDate(first_day_ + day), "</text>\n"});
      LinesDone();
    }
  }

  // The views may point at temporaries, such as a Number in the argument list, which live only
  // until the call's full expression ends; they must not be kept.
  void Append(std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces)
      out_ += piece;
  }

  // The curve through the whole span, sampled finely enough to look smooth
  // at its scale: a few pixels a step, at most eight steps a day.
  void Curve(std::size_t person, std::size_t cycle) {
    // A day of 24 pixels gets 8 steps and one of 10 gets 3; at 2 pixels the division gives 0,
    // which the clamp raises to 1.
    const int steps_per_day = std::clamp(static_cast<int>(shape_.day_width / 3), 1, 8);
    const double length = kCycleLengths[cycle];
    // Negative when the span starts before the birth. As % keeps the sign, the length is added and
    // the remainder taken again: for a 23-day cycle, -5 gives 18, the same place in the cycle as
    // day 18.
    const std::int64_t alive = first_day_ - people_[person].birth_day_number;
    // The start of the span within its cycle, whole days, so no precision is
    // lost however long ago the birth was.
    const double start = static_cast<double>(
        ((alive % static_cast<std::int64_t>(length)) + static_cast<std::int64_t>(length)) %
        static_cast<std::int64_t>(length));
    if (!going_) return;
    out_ += "<path fill=\"none\" " + Stroke(person, cycle) + " d=\"";
    // Widened before multiplying, so that the product is not computed in int.
    const long steps = static_cast<long>(days_) * steps_per_day;
    // The last step is included, so the curve reaches the right edge: 30 days at 8 steps make 241
    // points.
    for (long step = 0; step <= steps; ++step) {
      const double t = static_cast<double>(step) / steps_per_day;
      const double value = std::sin(2 * std::numbers::pi * (start + t) / length);
      // The buffer may be emptied here in the middle of the path element; the line feed separates
      // the points, so the pieces still join into one path. With 240 steps the breaks come at 64,
      // 128 and 192.
      if (step % kPointsALine == 0 && step > 0) {
        out_ += '\n';  // a blank between two points, as any other
        LinesDone();
        if (!going_) return;
        out_ += 'L';
      } else {
        out_ += step == 0 ? "M" : " L";
      }
      out_ += Number(XOf(t));
      out_ += ' ';
      out_ += Number(YOf(value));
    }
    out_ += "\"/>\n";
    LinesDone();
  }

  const std::vector<ChartPerson>& people_;
  std::int64_t first_day_;
  int days_;
  SvgChartShape shape_;
  std::string& out_;
  const std::function<bool()>& lines_done_;
  // Once false it stays false: LinesDone then no longer calls the callback.
  bool going_ = true;
};

}  // namespace

SvgChartShape ShapeOfSvgChart(int days) {
  SvgChartShape shape;
  // No day is narrower than 2 pixels: 1000 days make a plot 2000 wide, while 90 days at 8 pixels
  // keep the minimum of 720.
  shape.day_width = std::max(2.0, std::min(kMostDayWidth, kMinPlotWidth / days));
  shape.plot_width = std::max(kMinPlotWidth, shape.day_width * days);
  // Taken again from the final width so that the days fill the plot exactly: 10 days get 72 pixels
  // each.
  shape.day_width = shape.plot_width / days;
  shape.label_every = 1;
  if (shape.day_width < kLabelRoom) {
    // Whole weeks keep the labels on one weekday. At 8 pixels a day a week is 56 wide and one is
    // enough; at 2 pixels it is 14, under the 16 a label needs, so labels come every 14 days.
    const int weeks = static_cast<int>(std::ceil(kLabelRoom / (7 * shape.day_width)));
    shape.label_every = 7 * weeks;
  }
  return shape;
}

void DrawSvgChart(const std::vector<ChartPerson>& people, std::int64_t first_day, int days,
                  std::string& out, const std::function<bool()>& lines_done) {
  Picture(people, first_day, days, out, lines_done).Draw();
}

std::string SvgChart(const std::vector<ChartPerson>& people, std::int64_t first_day, int days) {
  std::string out;
  DrawSvgChart(people, first_day, days, out, [] { return true; });
  return out;
}

}  // namespace velquora
