// The biorhythm chart as an SVG picture: a heading with the names, their
// birth dates, the span and, for two people, their compatibility; each
// person's three cycles drawn as smooth curves over the days, each cycle in
// a colour that colour-blind eyes tell apart and a line pattern of its own,
// the second person's curves thinner, each labelled at its right end; the
// zero line with a dot on every critical day, the lines of +100% and -100%,
// the dates along the bottom and a line at today. Self-contained (no
// scripts, fonts or files to fetch) and written as it is drawn, in pieces.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "frontend/scripting/cycle_chart.h"
#include "frontend/scripting/text_stream.h"

namespace velquora {

// What a picture of the chart shows.
struct ChartSpan {
  std::span<const ChartPerson> people;  // one or two
  std::int64_t first_day = 0;
  int days = 1;
  std::int64_t today = 0;  // marked when it is one of the days
};

struct SvgChartShape {
  double plot_width = 0;  // from the first day's point to the last's
  double day_width = 0;   // from one day's point to the next's
  int label_every = 1;    // days between two date labels: 1, or whole weeks
  int steps_per_day = 1;  // points of a curve from one day to the next
};

// The picture's proportions for `days` days: at least 720 pixels from the
// first day to the last, and wider when the days need it; dates labelled
// every day while they have room, every week or every few weeks when they
// would crowd; the curves sampled a few pixels apart. One day alone stands
// in the middle of the plot.
SvgChartShape ShapeOfSvgChart(int days);

// A picture of its own (an SVG file), or one inside an HTML page.
enum class SvgForm { kFile, kInline };

void WriteSvgChart(const ChartSpan& span, SvgForm form, TextStream& stream);

// "Biorhythm of Ann and Bob, 2026-06-15 to 2026-07-13", the names as their
// glyphs: the picture's title and heading, and the page's.
std::string ChartTitle(const ChartSpan& span);

// A person's line of the heading, the name as its glyphs: "Ann, born
// 1943-09-15", and for two people with their curves' letters: "Ann (P E I),
// born 1943-09-15".
std::string ChartPersonLine(const ChartSpan& span, std::size_t person);

// A name's codes as their glyphs, in UTF-8: code page 437 has a glyph for
// every code but 0, a blank, so that no control character reaches a
// markup, which allows none.
std::string ShownName(const std::string& codes);

// UTF-8 text as markup's character data or attribute value: &, <, > and "
// escaped.
std::string Markup(std::string_view text);

}  // namespace velquora
