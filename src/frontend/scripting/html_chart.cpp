/*
 * Builds the chart page front to back as text appended to one stream. The constructor first turns
 * each cycle's percentages into text, and Write then puts the head and styles, the people, the
 * figures when there are two people, the picture and the table of days. The picture's writer gets
 * the same stream, so the order of the calls is the order of the page. The days are the part that
 * grows with the span, and the stream is asked to flush before each of their rows.
 */
#include "frontend/scripting/html_chart.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "compat/cycles.h"
#include "dates/civil.h"
#include "frontend/scripting/cycle_days.h"
#include "frontend/scripting/cycle_phases.h"

namespace velquora {
namespace {

// On paper a sheet holds the heading, the picture and the first
// kHtmlDaysPerPage days, and each sheet after it as many days more: a
// Letter sheet's height (the lower of A4's and Letter's) less its margins
// fits them in these sizes.
constexpr std::string_view kStyle = R"(:root { color-scheme: light; }
body { font-family: sans-serif; color: #222222; background: #ffffff; line-height: 1.35;
       margin: 1rem auto; padding: 0 0.5rem; max-width: 76rem; }
h1 { font-size: 1.3rem; margin: 0 0 0.3rem; }
h1, .people { overflow-wrap: anywhere; }
.people { list-style: none; margin: 0.2rem 0; padding: 0; }
table { border-collapse: collapse; }
th, td { padding: 0.1rem 0.5rem; text-align: right; }
th { font-weight: 600; }
caption { text-align: left; font-weight: 600; }
.figures { margin: 0.5rem 0; }
.figures td { font-size: 1.2rem; }
figure { margin: 0.5rem 0; }
figure svg { display: block; width: 100%; height: auto; }
.scroll { overflow-x: auto; }
.days { font-variant-numeric: tabular-nums; }
.days .date { white-space: nowrap; }
.days thead th { border-bottom: 1px solid #888888; background: #ffffff; }
.days .date, .days .critical { text-align: left; }
.days tbody tr:nth-child(even) { background: #f2f2f2; }
.days tr.today { font-weight: bold; }
.days .name { max-width: 14rem; overflow: hidden; text-overflow: ellipsis; white-space: nowrap;
              text-align: center; }
.days .person { border-left: 1px solid #888888; }
@media (max-width: 40rem) {
  .days { font-size: 0.8rem; }
  th, td { padding: 0.1rem 0.25rem; }
}
@page { margin: 10mm; }
@media print {
  body { margin: 0; padding: 0; max-width: none; font-size: 7pt; line-height: 1.15; }
  h1 { font-size: 11pt; margin: 0 0 1mm; }
  h1, .span, .people li { white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
  .people { margin: 0 0 1mm; }
  th, td { padding: 0 0.5em; }
  .figures { margin: 0 0 1mm; }
  .figures td { font-size: 8pt; }
  figure { margin: 0 0 2mm; }
  figure svg { height: 52mm; }
  .scroll { overflow: visible; }
  .days { width: 100%; }
  .days .name { max-width: 45mm; }
  .days td { white-space: nowrap; }
  .days tr { break-inside: avoid; }
  .days tbody + tbody { break-before: page; }
}
)";

// Keeps references to the span and the stream, so both must outlive it; it is made for a single
// Write.
class Page {
 public:
  Page(const ChartSpan& span, TextStream& stream) : span_(span), stream_(stream) {
    // One text for each day of a cycle, so that a row looks its percentage up by remainder instead
    // of formatting the number again.
    for (std::size_t k = 0; k < kCycleLengths.size(); ++k) {
      for (int alive = 0; alive < static_cast<int>(kCycleLengths[k]); ++alive)
        percents_[k].push_back(std::to_string(phases_.On(k, alive).percent));
    }
  }

  void Write() {
    const std::string title = Markup(ChartTitle(span_));
    Put("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n<title>");
    Put(title);
    Put("</title>\n<style>\n");
    Put(kStyle);
    Put("</style>\n</head>\n<body>\n<h1>");
    Put(title);
    Put("</h1>\n");
    People();
    // Figures reads the first two people by index, so it may run only when there are exactly two.
    if (two()) Figures();
    Put("<figure>\n");
    WriteSvgChart(span_, SvgForm::kInline, stream_);
    Put("</figure>\n");
    Days();
    Put("</body>\n</html>\n");
  }

 private:
  bool two() const { return span_.people.size() == 2; }
  // Only appends to the stream's buffer. Text that comes from the people goes through Markup
  // first; fixed words and numbers are put as they are.
  void Put(std::string_view text) { stream_.out() += text; }

  void People() {
    Put("<ul class=\"people\">\n");
    for (std::size_t p = 0; p < span_.people.size(); ++p) {
      Put("<li>");
      Put(Markup(ChartPersonLine(span_, p)));
      Put("</li>\n");
    }
    Put("</ul>\n");
  }

  // The report's four figures.
  void Figures() {
    // Figures and headings are matched by position alone: one for each cycle, then the average.
    const std::array<std::string, 4> figures =
        CompatibilityFigures(span_.people[0], span_.people[1]);
    Put("<table class=\"figures\">\n<caption>Compatibility</caption>\n<tr>");
    for (const std::string_view name : kCycleNames) {
      Put("<th>");
      Put(name);
      Put("</th>");
    }
    Put("<th>average</th></tr>\n<tr>");
    for (const std::string& figure : figures) {
      Put("<td>");
      Put(figure);
      Put(" %</td>");
    }
    Put("</tr>\n</table>\n");
  }

  void Days() {
    // The date heading spans both header rows, and each person's name spans four columns, three
    // cycles and the critical ones. Two people thus make nine columns, which Row must fill cell
    // for cell.
    Put("<div class=\"scroll\">\n<table class=\"days\">\n<thead>\n<tr><th class=\"date\" "
        "rowspan=\"2\">date</th>");
    for (const ChartPerson& person : span_.people) {
      Put("<th class=\"name person\" colspan=\"4\">");
      Put(Markup(ShownName(person.name)));
      Put("</th>");
    }
    Put("</tr>\n<tr>");
    for (std::size_t p = 0; p < span_.people.size(); ++p) {
      for (const std::string_view name : kCycleNames) {
        Put(name == kCycleNames[0] ? "<th class=\"person\">" : "<th>");
        Put(name);
        Put("</th>");
      }
      Put("<th class=\"critical\">critical</th>");
    }
    Put("</tr>\n</thead>\n");
    CivilDate date = CivilDateOf(span_.first_day);
    // The buffer is offered for flushing before each row, and a false answer ends the rows early.
    for (int day = 0; day < span_.days && stream_.FlushIfFull(); ++day) {
      // A new body starts at days 0, 60, 120 and so on, and the print style breaks the page
      // between bodies: 150 days give bodies of 60, 60 and 30 rows. Row shading restarts in each
      // body, and an even page length keeps it alternating across the break.
      if (day % kHtmlDaysPerPage == 0) Put(day == 0 ? "<tbody>\n" : "</tbody>\n<tbody>\n");
      Row(span_.first_day + day, date);
      // Steps along with the day count, so that only the first day is converted from a day number.
      date = NextDay(date);
    }
    Put("</tbody>\n</table>\n</div>\n");
  }

  // A day's row: its date, then each person's three values and critical
  // cycles, blank before the birth, when there are none; today's in bold.
  void Row(std::int64_t day, const CivilDate& date) {
    char text[kMostDateChars];
    Put(day == span_.today ? "<tr class=\"today\"><td class=\"date\">" : "<tr><td class=\"date\">");
    // The writer returns the end of what it wrote, which gives the length; no terminator is
    // needed.
    Put({text, static_cast<std::size_t>(WriteIsoDate(text, date) - text)});
    Put("</td>");
    for (const ChartPerson& person : span_.people) {
      // 0 on the day of birth and negative before it.
      const std::int64_t alive = day - person.birth_day_number;
      // Empty until a critical cycle is found, so that the list has commas only between names.
      std::string_view critical_comma;
      std::string critical;
      for (std::size_t k = 0; k < kCycleNames.size(); ++k) {
        Put(k == 0 ? "<td class=\"person\">" : "<td>");
        if (alive >= 0) {
          // At 25 days alive a 23-day cycle reads entry 2. The check above matters here: a
          // negative count would leave a negative remainder, which is no index.
          Put(percents_[k][static_cast<std::size_t>(
              alive % static_cast<std::int64_t>(percents_[k].size()))]);
          if (phases_.On(k, alive).critical) {
            critical.append(critical_comma).append(kCycleNames[k]);
            critical_comma = ",";
          }
        }
        // The cell is closed even when left blank, which keeps later columns in place.
        Put("</td>");
      }
      Put("<td class=\"critical\">");
      Put(critical);
      Put("</td>");
    }
    Put("</tr>\n");
  }

  const ChartSpan& span_;
  TextStream& stream_;
  CyclePhases phases_;
  // By cycle, then by days alive modulo its length.
  std::array<std::vector<std::string>, 3> percents_;
};

}  // namespace

// Does no flush after the last row, so the end of the page may still be in the stream's buffer on
// return.
void WriteHtmlChart(const ChartSpan& span, TextStream& stream) {
  Page(span, stream).Write();
}

}  // namespace velquora
