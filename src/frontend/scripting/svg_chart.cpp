#include "frontend/scripting/svg_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <vector>

#include "common/tenths_text.h"
#include "compat/cycles.h"
#include "frontend/console/cp437.h"
#include "frontend/scripting/cycle_days.h"
#include "frontend/scripting/cycle_phases.h"

namespace velquora {
namespace {

constexpr double kMinPlotWidth = 720;
constexpr double kMinDayWidth = 2;
constexpr double kPlotLeft = 70;
constexpr double kPlotHeight = 300;
constexpr double kRightMargin = 110;  // the curves' labels
constexpr double kBottomMargin = 90;  // the rotated dates
// Rotated date labels need this much room each.
constexpr double kLabelRoom = 16;
// A curve's points stand about this far apart, a day at most this many.
constexpr double kPixelsPerStep = 3;
constexpr int kMostStepsPerDay = 8;
// The heading's first baseline, the step to the next, and from its last to
// the plot, room for the label of today.
constexpr double kHeadingTop = 26;
constexpr double kHeadingRow = 22;
constexpr double kHeadingToPlot = 36;
// The key's line samples, from one to the next.
constexpr double kKeyStep = 150;
// End labels stand at least this far apart, and one day's marks this wide.
constexpr double kLabelGap = 13;
constexpr double kMarkWidth = 40;
// Names on the curves' labels are cut to this many characters.
constexpr std::size_t kLabelNameCodes = 10;

struct CycleStyle {
  std::string_view colour;
  std::string_view dashes;  // stroke-dasharray; empty for a solid line
};
// Okabe and Ito's vermillion and bluish green, and an indigo: at least
// ΔE 37 apart from each other in CIELAB under simulated deuteranopia,
// protanopia and tritanopia, and each with a pattern of its own for a
// print in black and white.
constexpr std::array<CycleStyle, 3> kCycleStyles = {{
    {"#d55e00", ""},
    {"#009e73", "10 5"},
    {"#332288", "2 4"},
}};
// The second person's curves are thinner than the first's.
constexpr std::array<std::string_view, 2> kPersonWidths = {"3", "1.5"};
constexpr std::string_view kInk = "#222222";
constexpr std::string_view kPersonAttribute[2] = {"1", "2"};

// A number as "%.1f" writes it, kept where it is used; it stands among the
// pieces of text it is written with, as they do.
class Num {
 public:
  explicit Num(double value) : end_(WriteTenths(text_, value)) {}
  operator std::string_view() const {  // NOLINT(google-explicit-constructor)
    return {text_, static_cast<std::size_t>(end_ - text_)};
  }

 private:
  char text_[kMostTenthsChars];
  char* end_;
};

// The value of a cycle `phase` steps into it, of `steps` in all.
double CycleValue(std::int64_t phase, std::int64_t steps) {
  return std::sin(2 * std::numbers::pi * static_cast<double>(phase) / static_cast<double>(steps));
}

// Days alive modulo `length`, from 0 to length - 1 however long before the
// birth the day is.
std::int64_t IntoCycle(std::int64_t days_alive, std::int64_t length) {
  return (days_alive % length + length) % length;
}

class Picture {
 public:
  Picture(const ChartSpan& span, TextStream& stream)
      : span_(span), stream_(stream), shape_(ShapeOfSvgChart(span.days)) {
    // The title, a line a person, the compatibility of two, the key.
    const std::size_t rows = 1 + span_.people.size() + (two() ? 1 : 0) + 1;
    plot_top_ = kHeadingTop + kHeadingRow * static_cast<double>(rows - 1) + kHeadingToPlot;
  }

  void Write(SvgForm form) {
    const double width = kPlotLeft + shape_.plot_width + kRightMargin;
    const double height = plot_top_ + kPlotHeight + kBottomMargin;
    if (form == SvgForm::kFile) Put({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"});
    Put({"<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"", Num(width),
         "\" height=\"", Num(height), "\" viewBox=\"0 0 ", Num(width), " ", Num(height), "\">\n",
         "<title>", Markup(ChartTitle(span_)), "</title>\n",
         "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"});
    Heading();
    Axes();
    DateLabels();
    TodayLine();
    for (std::size_t p = 0; p < span_.people.size(); ++p) {
      for (std::size_t k = 0; k < kCycleNames.size(); ++k)
        Curve(p, k);
    }
    CriticalDots();
    EndLabels();
    Put({"</svg>\n"});
  }

 private:
  bool two() const { return span_.people.size() == 2; }
  double plot_right() const { return kPlotLeft + shape_.plot_width; }
  double plot_bottom() const { return plot_top_ + kPlotHeight; }
  double YOf(double value) const { return plot_top_ + (1 - value) / 2 * kPlotHeight; }
  // The point of a day, whole or in steps of a day; one day alone stands in
  // the middle.
  double XOf(double day) const {
    if (span_.days == 1) return kPlotLeft + shape_.plot_width / 2;
    return kPlotLeft + day * shape_.day_width;
  }

  void Put(std::initializer_list<std::string_view> pieces) {
    std::string& out = stream_.out();
    for (const std::string_view piece : pieces)
      out += piece;
  }
  // Hands on what has gathered once a piece is full; false once writing
  // has failed, when drawing more is of no use.
  bool Flush() {
    if (open_) open_ = stream_.FlushIfFull();
    return open_;
  }

  // A cycle's stroke for one person: its colour and pattern, their weight.
  static std::string Stroke(std::size_t person, std::size_t cycle) {
    std::string stroke = " stroke=\"" + std::string(kCycleStyles[cycle].colour) +
                         "\" stroke-width=\"" + std::string(kPersonWidths[person]) + "\"";
    if (!kCycleStyles[cycle].dashes.empty())
      stroke += " stroke-dasharray=\"" + std::string(kCycleStyles[cycle].dashes) + "\"";
    return stroke;
  }
  // What the class and data-person of a cycle's marks say.
  static std::string Marked(std::string_view classes, std::size_t person) {
    return " class=\"" + std::string(classes) + "\" data-person=\"" +
           std::string(kPersonAttribute[person]) + "\"";
  }

  void Text(double x, double y, std::string_view attributes, std::string_view markup) {
    Put({"<text x=\"", Num(x), "\" y=\"", Num(y), "\" ", attributes, ">", markup, "</text>\n"});
  }

  // The title, a line for each person (for two, a sample of the weight of
  // their curves), the compatibility of two, and the key of the cycles.
  void Heading() {
    Put({"<g font-family=\"sans-serif\" fill=\"", kInk, "\">\n"});
    double y = kHeadingTop;
    Text(10, y, "font-size=\"16\" font-weight=\"bold\"", Markup(ChartTitle(span_)));
    for (std::size_t p = 0; p < span_.people.size(); ++p) {
      y += kHeadingRow;
      if (two()) {
        Put({"<line x1=\"10\" y1=\"", Num(y - 4), "\" x2=\"34\" y2=\"", Num(y - 4), "\" stroke=\"",
             kInk, "\" stroke-width=\"", kPersonWidths[p], "\"/>\n"});
      }
      Text(two() ? 40 : 10, y, "font-size=\"13\"", Markup(ChartPersonLine(span_, p)));
    }
    if (two()) {
      y += kHeadingRow;
      std::string line;
      for (const std::string& piece : CompatibilityPieces(span_.people[0], span_.people[1]))
        line += (line.empty() ? "" : " ") + piece;
      Text(10, y, "font-size=\"13\"", Markup(line));
    }
    y += kHeadingRow;
    for (std::size_t k = 0; k < kCycleNames.size(); ++k) {
      const double x = 10 + kKeyStep * static_cast<double>(k);
      Put({"<line x1=\"", Num(x), "\" y1=\"", Num(y - 4), "\" x2=\"", Num(x + 34), "\" y2=\"",
           Num(y - 4), "\"", Stroke(0, k), "/>\n"});
      Text(x + 40, y, "font-size=\"12\"", kCycleNames[k]);
    }
    Put({"</g>\n"});
  }

  void Axes() {
    const Num left(kPlotLeft), right(plot_right());
    for (const double value : {1.0, 0.0, -1.0}) {
      const Num y(YOf(value));
      const bool zero = value == 0;
      Put({"<line x1=\"", left, "\" y1=\"", y, "\" x2=\"", right, "\" y2=\"", y, "\" stroke=\"",
           zero ? "#444444" : "#aaaaaa", "\" stroke-width=\"1\"/>\n"});
      Text(kPlotLeft - 8, YOf(value) + 4,
           "font-family=\"sans-serif\" font-size=\"11\" text-anchor=\"end\"",
           value > 0 ? "+100%"
           : zero    ? "0%"
                     : "-100%");
    }
  }

  // A date under every label_every-th day and under the last, where the
  // plot ends; a date that would crowd the last gives way to it.
  void DateLabels() {
    Put({"<g font-family=\"sans-serif\" font-size=\"10\" text-anchor=\"end\">\n"});
    const int last = span_.days - 1;
    for (int day = 0; day <= last && Flush(); day += shape_.label_every) {
      if (day == last || (last - day) * shape_.day_width >= kLabelRoom) DateLabel(day);
    }
    if (last % shape_.label_every != 0) DateLabel(last);
    Put({"</g>\n"});
  }

  void DateLabel(int day) {
    const Num x(XOf(day)), tick_top(plot_bottom()), tick_bottom(plot_bottom() + 5);
    const Num y(plot_bottom() + 12);
    Put({"<line x1=\"", x, "\" y1=\"", tick_top, "\" x2=\"", x, "\" y2=\"", tick_bottom,
         "\" stroke=\"#444444\" stroke-width=\"1\"/>\n<text x=\"", x, "\" y=\"", y,
         "\" transform=\"rotate(-50 ", x, " ", y, ")\">", IsoDate(span_.first_day + day),
         "</text>\n"});
  }

  void TodayLine() {
    const std::int64_t day = span_.today - span_.first_day;
    if (day < 0 || day >= span_.days) return;
    const Num x(XOf(static_cast<double>(day)));
    Put({"<line class=\"today\" x1=\"", x, "\" y1=\"", Num(plot_top_ - 4), "\" x2=\"", x,
         "\" y2=\"", Num(plot_bottom()), "\" stroke=\"", kInk, "\" stroke-width=\"1.5\"/>\n"});
    Put({"<text class=\"today-label\" x=\"", x, "\" y=\"", Num(plot_top_ - 8),
         "\" font-family=\"sans-serif\" font-size=\"11\" text-anchor=\"middle\" fill=\"", kInk,
         "\">today</text>\n"});
  }

  // The first of a cycle's steps, and their count in a whole cycle.
  struct CycleSteps {
    std::int64_t first = 0;
    std::int64_t in_cycle = 1;
  };
  CycleSteps StepsOf(std::size_t person, std::size_t cycle) const {
    const auto length = static_cast<std::int64_t>(kCycleLengths[cycle]);
    const std::int64_t alive = span_.first_day - span_.people[person].birth_day_number;
    // Whole days, so no precision is lost however long ago the birth was.
    return {IntoCycle(alive, length) * shape_.steps_per_day, length * shape_.steps_per_day};
  }
  // How far the curve has come at its last day.
  std::int64_t LastStep() const {
    return static_cast<std::int64_t>(span_.days - 1) * shape_.steps_per_day;
  }

  // The curve through the days, its y at each step of the cycle written
  // once, as the cycle repeats; one day alone is a short level mark.
  void Curve(std::size_t person, std::size_t cycle) {
    const CycleSteps steps = StepsOf(person, cycle);
    Put({"<path", Marked(kCycleNames[cycle], person), " fill=\"none\"", Stroke(person, cycle),
         " stroke-linejoin=\"round\" d=\""});
    if (span_.days == 1) {
      const Num y(YOf(CycleValue(steps.first, steps.in_cycle)));
      Put({"M", Num(XOf(0) - kMarkWidth / 2), " ", y, " L", Num(XOf(0) + kMarkWidth / 2), " ", y,
           "\"/>\n"});
      return;
    }
    std::vector<std::string> ys;
    for (std::int64_t phase = 0; phase < steps.in_cycle; ++phase)
      ys.emplace_back(Num(YOf(CycleValue(phase, steps.in_cycle))));
    const std::int64_t last = LastStep();
    const double step_width = shape_.day_width / shape_.steps_per_day;
    // Points in runs, each written at once into a buffer of its own; a
    // point's coordinates are below a million, nine characters at most.
    constexpr int kRun = 128;
    constexpr int kMostPointChars = 24;
    char run[kRun * kMostPointChars];
    std::int64_t phase = steps.first;
    for (std::int64_t step = 0; step <= last && Flush();) {
      char* at = run;
      for (int n = 0; n < kRun && step <= last; ++n, ++step) {
        if (step == 0) {
          *at++ = 'M';
        } else {
          *at++ = ' ';
          *at++ = 'L';
        }
        at = WriteTenths(at, kPlotLeft + static_cast<double>(step) * step_width);
        *at++ = ' ';
        const std::string& y = ys[static_cast<std::size_t>(phase)];
        std::memcpy(at, y.data(), y.size());
        at += y.size();
        if (++phase == steps.in_cycle) phase = 0;
      }
      stream_.out().append(run, at);
    }
    Put({"\"/>\n"});
  }

  // A dot on the zero line for each critical day of each person's cycles,
  // as `cycles` finds them, in the cycle's colour: the first person's
  // filled, the second's rings; where several share a day each drawn
  // smaller than the one before, so that all of them show.
  void CriticalDots() {
    const CyclePhases phases;
    // What each cycle's dots of each person say but where they stand.
    std::array<std::array<std::string, 3>, 2> heads;
    for (std::size_t p = 0; p < span_.people.size(); ++p) {
      for (std::size_t k = 0; k < kCycleNames.size(); ++k) {
        const std::string colour(kCycleStyles[k].colour);
        heads[p][k] = "<circle" + Marked("critical " + std::string(kCycleNames[k]), p) +
                      (p == 0 ? " fill=\"" + colour + "\" stroke=\"#ffffff\" stroke-width=\"1\""
                              : " fill=\"#ffffff\" stroke=\"" + colour + "\" stroke-width=\"2\"") +
                      " cx=\"";
      }
    }
    const std::string cy = "\" cy=\"" + std::string(Num(YOf(0))) + "\" r=\"";
    struct Dot {
      std::size_t person, cycle;
    };
    for (int day = 0; day < span_.days && Flush(); ++day) {
      std::array<Dot, 6> dots{};
      std::size_t count = 0;
      for (std::size_t p = 0; p < span_.people.size(); ++p) {
        const std::int64_t alive = span_.first_day + day - span_.people[p].birth_day_number;
        for (std::size_t k = 0; alive >= 0 && k < kCycleNames.size(); ++k) {
          if (phases.On(k, alive).critical) dots[count++] = {p, k};
        }
      }
      if (count == 0) continue;
      const Num x(XOf(day));
      for (std::size_t d = 0; d < count; ++d) {
        const Num radius(4 + 2.5 * static_cast<double>(count - 1 - d));
        Put({heads[dots[d].person][dots[d].cycle], x, cy, radius, "\"/>\n"});
      }
    }
  }

  // What each curve's label says: the cycle for one person, its letter and
  // the name for two.
  std::string EndLabel(std::size_t person, std::size_t cycle) const {
    if (!two()) return std::string(kCycleNames[cycle]);
    const std::string& name = span_.people[person].name;
    std::string label = std::string(1, kCycleLetters[person][cycle]) + " ";
    if (name.size() <= kLabelNameCodes) return label + ShownName(name);
    return label + ShownName(name.substr(0, kLabelNameCodes - 1)) + "\u2026";
  }

  // A label at the right end of each curve, level with its last point,
  // moved apart where curves end close together.
  void EndLabels() {
    struct Label {
      double y;
      std::size_t person, cycle;
    };
    std::vector<Label> labels;
    for (std::size_t p = 0; p < span_.people.size(); ++p) {
      for (std::size_t k = 0; k < kCycleNames.size(); ++k) {
        const CycleSteps steps = StepsOf(p, k);
        const std::int64_t last = (steps.first + LastStep()) % steps.in_cycle;
        labels.push_back({YOf(CycleValue(last, steps.in_cycle)), p, k});
      }
    }
    std::ranges::stable_sort(labels, {}, &Label::y);
    for (std::size_t at = 1; at < labels.size(); ++at)
      labels[at].y = std::max(labels[at].y, labels[at - 1].y + kLabelGap);
    // Back within the plot's height and a little below, from the bottom up.
    double lowest = plot_bottom() + kLabelGap;
    for (auto label = labels.rbegin(); label != labels.rend(); ++label, lowest -= kLabelGap)
      label->y = std::min(label->y, lowest);
    const double x = span_.days == 1 ? XOf(0) + kMarkWidth / 2 + 8 : plot_right() + 8;
    for (const Label& label : labels) {
      Put({"<text", Marked("label " + std::string(kCycleNames[label.cycle]), label.person), " x=\"",
           Num(x), "\" y=\"", Num(label.y + 4),
           "\" font-family=\"sans-serif\" font-size=\"12\" font-weight=\"bold\" fill=\"",
           kCycleStyles[label.cycle].colour, "\">", Markup(EndLabel(label.person, label.cycle)),
           "</text>\n"});
    }
  }

  const ChartSpan& span_;
  TextStream& stream_;
  SvgChartShape shape_;
  double plot_top_ = 0;
  bool open_ = true;
};

}  // namespace

SvgChartShape ShapeOfSvgChart(int days) {
  SvgChartShape shape;
  const int spans = std::max(days - 1, 1);
  shape.day_width = std::max(kMinDayWidth, kMinPlotWidth / spans);
  shape.plot_width = shape.day_width * spans;
  shape.label_every = 1;
  if (shape.day_width < kLabelRoom) {
    const int weeks = static_cast<int>(std::ceil(kLabelRoom / (7 * shape.day_width)));
    shape.label_every = 7 * weeks;
  }
  shape.steps_per_day =
      std::clamp(static_cast<int>(shape.day_width / kPixelsPerStep), 1, kMostStepsPerDay);
  return shape;
}

void WriteSvgChart(const ChartSpan& span, SvgForm form, TextStream& stream) {
  Picture(span, stream).Write(form);
}

std::string ChartTitle(const ChartSpan& span) {
  std::string title = "Biorhythm of " + ShownName(span.people[0].name);
  if (span.people.size() == 2) title += " and " + ShownName(span.people[1].name);
  title += ", " + IsoDate(span.first_day);
  if (span.days > 1) title += " to " + IsoDate(span.first_day + span.days - 1);
  return title;
}

std::string ChartPersonLine(const ChartSpan& span, std::size_t person) {
  std::string line = ShownName(span.people[person].name);
  if (span.people.size() == 2) {
    const std::string_view letters = kCycleLetters[person];
    line += std::string(" (") + letters[0] + ' ' + letters[1] + ' ' + letters[2] + ")";
  }
  return line + ", born " + IsoDate(span.people[person].birth_day_number);
}

std::string ShownName(const std::string& codes) {
  return Cp437ToUtf8(codes);
}

std::string Markup(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace velquora
