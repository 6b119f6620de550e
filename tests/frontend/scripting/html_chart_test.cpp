#include "frontend/scripting/html_chart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/scripting/chart_markup.h"
#include "frontend/scripting/cycle_days.h"

namespace velquora {
namespace {

std::string Page(const std::vector<ChartPerson>& people, std::int64_t first, int days,
                 std::int64_t today = 0) {
  UnlimitedStream stream;
  WriteHtmlChart({people, first, days, today}, stream);
  return stream.text;
}

// The cells of each row of the table of days.
std::vector<std::vector<std::string>> DayRows(const std::string& page) {
  std::vector<std::vector<std::string>> rows;
  for (const Element& row : Elements(page, "tr")) {
    if (!row.content.starts_with("<td class=\"date\">")) continue;
    std::vector<std::string> cells;
    for (const Element& cell : Elements(row.content, "td"))
      cells.push_back(cell.content);
    rows.push_back(std::move(cells));
  }
  return rows;
}

// Each person's fields of a day as `cycles` writes them: the three values
// and the critical cycles; blank before the birth.
std::vector<std::string> CyclesFields(std::int64_t birth, std::int64_t day) {
  if (day < birth) return {"", "", "", ""};
  std::string line;
  AppendCycleDay(line, CycleDayOf(birth, day), CyclesFormat::kTabSeparated);
  std::vector<std::string> fields;
  for (std::size_t at = 0, tab; at <= line.size(); at = tab + 1) {
    tab = std::min(line.find('\t', at), line.size());
    fields.push_back(line.substr(at, tab - at));
  }
  return {fields.begin() + 2, fields.end()};  // past the date and the days alive
}

// A row a day: its date and each person's values and critical cycles as
// `cycles` gives them; 60 days to a group, a printed page.
TEST(HtmlChart, ARowADayAsCyclesGivesIt) {
  struct Case {
    std::vector<ChartPerson> people;
    std::int64_t first;
    int days;
  };
  const Case cases[] = {
      {{{"Ann", CountOf(1943, 9, 15)}, {"Bob", CountOf(1999, 12, 31)}}, CountOf(2026, 6, 15), 150},
      {{{"Cy", CountOf(2000, 2, 20)}}, CountOf(2000, 1, 1), 60},
      {{{"Cy", CountOf(2000, 2, 20)}}, CountOf(2000, 1, 1), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    const std::string page = Page(c.people, c.first, c.days);
    const std::vector<std::vector<std::string>> rows = DayRows(page);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.days));
    for (int day = 0; day < c.days; ++day) {
      std::vector<std::string> expected = {IsoText(c.first + day)};
      for (const ChartPerson& person : c.people) {
        for (const std::string& field : CyclesFields(person.birth_day_number, c.first + day))
          expected.push_back(field);
      }
      EXPECT_EQ(rows[static_cast<std::size_t>(day)], expected) << day;
    }
    const std::vector<Element> groups = Elements(page, "tbody");
    ASSERT_EQ(groups.size(), static_cast<std::size_t>((c.days + 59) / 60));
    for (std::size_t g = 0; g + 1 < groups.size(); ++g)
      EXPECT_EQ(Elements(groups[g].content, "tr").size(), 60u);
  }
}

// One page holding everything it shows: the title and heading, the
// figures of the report for two people, the picture inline; nothing to
// fetch or run; every name escaped as the picture escapes it.
TEST(HtmlChart, SelfContainedWithTheHeadingFiguresAndPicture) {
  const std::vector<ChartPerson> people = {{"<i>&\"\x01", CountOf(1943, 9, 15)},
                                           {"Bob", CountOf(1999, 12, 31)}};
  const std::string page = Page(people, CountOf(2026, 6, 15), 29);
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n"));
  EXPECT_TRUE(page.ends_with("</html>\n"));
  const std::string title =
      "Biorhythm of &lt;i&gt;&amp;&quot;\u263a and Bob, 2026-06-15 to 2026-07-13";
  EXPECT_NE(page.find("<title>" + title + "</title>"), std::string::npos);
  EXPECT_NE(page.find("<h1>" + title + "</h1>"), std::string::npos);
  EXPECT_NE(page.find("<li>&lt;i&gt;&amp;&quot;\u263a (P E I), born 1943-09-15</li>"),
            std::string::npos);
  EXPECT_NE(page.find(">&lt;i&gt;&amp;&quot;\u263a</th>"), std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  const std::vector<Element> figures = Elements(page, "td");
  std::vector<std::string> four;
  for (std::size_t k = 0; k < 4; ++k)
    four.push_back(figures[k].content);
  EXPECT_EQ(four, (std::vector<std::string>{"91 %", "35 %", "87 %", "71 %"}));
  EXPECT_EQ(Elements(page, "svg").size(), 1u);
  EXPECT_EQ(page.find("<?xml"), std::string::npos);
  for (const char* outside : {"<script", " src=", " href=", "url(", "@import", "@font-face"})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  EXPECT_EQ(Page({people[1]}, CountOf(2026, 6, 15), 29).find("<table class=\"figures\">"),
            std::string::npos);
  // Today's row stands out, and the picture has its line.
  const std::string today = Page(people, CountOf(2026, 6, 15), 29, CountOf(2026, 6, 20));
  EXPECT_NE(today.find("<tr class=\"today\"><td class=\"date\">2026-06-20</td>"),
            std::string::npos);
  EXPECT_EQ(Elements(today, "tr").size(), Elements(page, "tr").size());
  EXPECT_NE(today.find("<line class=\"today\""), std::string::npos);
  EXPECT_EQ(page.find("class=\"today\""), std::string::npos);
}

// Both the picture and the page are written in pieces as they are made:
// however many the days, standard output never holds much more than a
// piece; what is written is what one whole string would hold; and once a
// write fails, little more is made.
TEST(HtmlChart, PictureAndPageAreWrittenInPieces) {
  const std::vector<ChartPerson> people = {{"Ann", CountOf(1943, 9, 15)},
                                           {"Bob", CountOf(1999, 12, 31)}};
  const ChartSpan span{people, CountOf(2026, 6, 15), 100000, CountOf(2026, 7, 1)};
  for (const bool html : {false, true}) {
    SCOPED_TRACE(html ? "html" : "svg");
    auto write = [&](TextStream& stream) {
      if (html) {
        WriteHtmlChart(span, stream);
      } else {
        WriteSvgChart(span, SvgForm::kFile, stream);
      }
    };
    UnlimitedStream whole;
    write(whole);
    ASSERT_GT(whole.text.size(), 100 * PieceStream::kPiece);
    PieceStream pieces;
    write(pieces);
    EXPECT_EQ(pieces.All(), whole.text);
    EXPECT_LE(pieces.most(), PieceStream::kPiece + 8 * 1024);
    PieceStream failing(2);
    write(failing);
    EXPECT_LT(failing.All().size(), 3 * PieceStream::kPiece);  // two pieces went out
    EXPECT_LT(failing.dropped(), 3 * PieceStream::kPiece);
  }
}

}  // namespace
}  // namespace velquora
