// The biorhythm chart as one self-contained HTML page (no scripts, no
// outside files or fonts): the heading, for two people their compatibility
// as the report gives it, the SVG picture, and a table of the days with each
// person's values and critical cycles as `cycles` gives them. The picture
// scales to the page's width, so that the page reads on a phone, and the
// page prints on one A4 or Letter sheet per kHtmlDaysPerPage days. Written
// as it is made, in pieces.
#pragma once

#include "frontend/scripting/svg_chart.h"
#include "frontend/scripting/text_stream.h"

namespace velquora {

inline constexpr int kHtmlDaysPerPage = 60;

void WriteHtmlChart(const ChartSpan& span, TextStream& stream);

}  // namespace velquora
