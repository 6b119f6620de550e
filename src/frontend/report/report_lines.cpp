/*
 * Lays out the printer's lines of a pass as a constant table and fills them from the pass's names,
 * dates and figures. ItemsOf looks up one line's layout and resolves its items; ShownTextOfPass
 * goes through the whole table that way, placing the items with a single PrinterLineWriter. The
 * texts handed out are views into literals or into the strings behind the pass, so those strings
 * must outlive them.
 */
#include "frontend/report/report_lines.h"

#include <cstdint>

#include "common/number_text.h"
#include "common/utf8.h"
#include "frontend/console/cp437.h"
#include "frontend/console/printer_line.h"

namespace velquora {
namespace {

// Where an item's text comes from: the line's own words or the pass.
enum class Slot : std::uint8_t { kWords, kName1, kName2, kBirthDate1, kBirthDate2 };
enum class Figure : std::uint8_t { kNone, kPhysical, kEmotional, kIntellectual, kAverage };

struct ItemSource {
  Slot slot = Slot::kWords;
  std::string_view words;
};

// The count covers the texts alone: a figure's number and "%" come on top, so "Physical:     " has
// a count of 1.
struct LineLayout {
  std::array<ItemSource, 5> items{};
  std::size_t count = 1;  // an empty line is one empty item
  Figure figure = Figure::kNone;
};

constexpr ItemSource Words(std::string_view words) {
  return {Slot::kWords, words};
}

constexpr LineLayout kEmptyLine{};

constexpr LineLayout FigureLine(std::string_view label, Figure figure) {
  return {{Words(label)}, 1, figure};
}

// Indexed by ReportLine's value, so rows must keep the enumerators' order: kAverage is 7 and finds
// the eighth row.
constexpr std::array<LineLayout, kReportLineCount> kReport = {{
    {{Words("Velquora of "), {Slot::kName1, {}}, Words(" and "), {Slot::kName2, {}}, Words(":")},
     5},
    {{Words("Dates of birth are "),
      {Slot::kBirthDate1, {}},
      Words(" and "),
      {Slot::kBirthDate2, {}},
      Words(".")},
     5},
    kEmptyLine,
    FigureLine("Physical:     ", Figure::kPhysical),
    FigureLine("Emotional:    ", Figure::kEmotional),
    FigureLine("Intellectual: ", Figure::kIntellectual),
    kEmptyLine,
    FigureLine("    Average:  ", Figure::kAverage),
    kEmptyLine,
    kEmptyLine,
    kEmptyLine,
    kEmptyLine,
}};

std::string_view TextOf(const ItemSource& item, const PassFigures& pass) {
  switch (item.slot) {
    case Slot::kWords: return item.words;
    case Slot::kName1: return pass.name1;
    case Slot::kName2: return pass.name2;
    case Slot::kBirthDate1: return pass.birth_date1;
    case Slot::kBirthDate2: return pass.birth_date2;
  }
  return {};
}

// Empty means the line has no figure. A figure of 0 is still a value, so its line keeps its number
// and "%".
std::optional<float> ValueOf(Figure figure, const PassFigures& pass) {
  switch (figure) {
    case Figure::kNone: return std::nullopt;
    case Figure::kPhysical: return pass.physical;
    case Figure::kEmotional: return pass.emotional;
    case Figure::kIntellectual: return pass.intellectual;
    case Figure::kAverage: return pass.average;
  }
  return std::nullopt;
}

}  // namespace

ReportLineItems ItemsOf(ReportLine line, const PassFigures& pass) {
  const LineLayout& layout = kReport[static_cast<std::size_t>(line)];
  ReportLineItems items;
  items.count = layout.count;
  for (std::size_t i = 0; i < layout.count; ++i)
    items.texts[i] = TextOf(layout.items[i], pass);
  items.percent = ValueOf(layout.figure, pass);
  return items;
}

std::string ShownTextOfPass(const PassFigures& pass) {
  // The cast makes codes above 127 positive where char is signed: -126 becomes 130.
  auto glyph = [](char code, std::string& out) {
    AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(code)));
  };
  PrinterLineWriter writer("\n");
  std::string text;
  for (std::size_t k = 0; k < kReportLineCount; ++k) {
    const ReportLineItems line = ItemsOf(static_cast<ReportLine>(k), pass);
    // The last text ends the line only if no figure follows; otherwise the "%" ends it, after the
    // number.
    for (std::size_t i = 0; i < line.count; ++i)
      writer.ItemAs(line.texts[i], !line.percent && i + 1 == line.count, text, glyph);
    if (!line.percent) continue;
    writer.ItemAs(NumberItem(*line.percent), false, text, glyph);
    writer.ItemAs("%", true, text, glyph);
  }
  return text;
}

}  // namespace velquora
