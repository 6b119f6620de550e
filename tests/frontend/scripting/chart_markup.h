// The chart's SVG and HTML read back by the tests: elements by name, their
// attributes and text, the picture's axes, curves and labels, found by plain
// search (a well-formed parse is the end-to-end tests', by real parsers);
// the tests' own day counts and dates; and streams that keep what a writer
// wrote, handed on in pieces as the program's standard output does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/scripting/text_stream.h"
#include "support/reference_calendar.h"

namespace velquora {

// The calendar's day count of a civil date, by the tests' own calendar
// (1/1/1753 is day 111).
inline std::int64_t CountOf(std::int64_t year, std::int64_t month, std::int64_t day) {
  return support::DaysFromCivil(year, month, day) - support::DaysFromCivil(1753, 1, 1) + 111;
}

// A day count's date as YYYY-MM-DD, by the tests' own calendar.
inline std::string IsoText(std::int64_t count) {
  const support::CivilDate date =
      support::CivilFromDays(count - 111 + support::DaysFromCivil(1753, 1, 1));
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(date.year),
                static_cast<long long>(date.month), static_cast<long long>(date.day));
  return text;
}

// Holds everything written, never handing it on.
struct UnlimitedStream final : TextStream {
  std::string& out() override { return text; }
  bool FlushIfFull() override { return true; }
  std::string text;
};

// Hands its text on once a piece has gathered, as standard output does,
// recording the most it held; from the `failing`-th hand-on on, the write
// fails and the text is dropped, as standard output drops it.
class PieceStream final : public TextStream {
 public:
  static constexpr std::size_t kPiece = 64 * 1024;
  explicit PieceStream(std::size_t failing = SIZE_MAX) : failing_(failing) {}

  std::string& out() override { return text_; }
  bool FlushIfFull() override {
    most_ = std::max(most_, text_.size());
    if (text_.size() < kPiece) return true;
    if (handed_on_++ >= failing_) failed_ = true;
    if (failed_) {
      dropped_ += text_.size();
    } else {
      written_ += text_;
    }
    text_.clear();
    return !failed_;
  }
  // Everything written, what is left included.
  const std::string& All() {
    most_ = std::max(most_, text_.size());
    if (failed_) {
      dropped_ += text_.size();
    } else {
      written_ += text_;
    }
    text_.clear();
    return written_;
  }
  std::size_t most() const { return most_; }
  // What was made after the write failed.
  std::size_t dropped() const { return dropped_; }

 private:
  std::size_t failing_;
  std::size_t handed_on_ = 0;
  bool failed_ = false;
  std::size_t most_ = 0;
  std::size_t dropped_ = 0;
  std::string text_, written_;
};

struct Element {
  std::string text;     // the start tag, or the whole of an empty element
  std::string content;  // up to its end tag; "" for an empty element
};

// Every element `name` of the markup, in order.
inline std::vector<Element> Elements(const std::string& markup, std::string_view name) {
  std::vector<Element> elements;
  const std::string start = "<" + std::string(name);
  const std::string end = "</" + std::string(name) + ">";
  for (std::size_t at = markup.find(start); at != std::string::npos;
       at = markup.find(start, at + 1)) {
    const char after = markup[at + start.size()];
    if (after != ' ' && after != '>' && after != '/') continue;  // another name's start
    const std::size_t close = markup.find('>', at);
    Element element{markup.substr(at, close + 1 - at), ""};
    if (markup[close - 1] != '/') {
      const std::size_t stop = markup.find(end, close);
      element.content = markup.substr(close + 1, stop - close - 1);
    }
    elements.push_back(std::move(element));
  }
  return elements;
}

// An attribute's value as written; "" when the element has none.
inline std::string Attribute(const Element& element, std::string_view name) {
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t at = element.text.find(key);
  if (at == std::string::npos) return "";
  const std::size_t from = at + key.size();
  return element.text.substr(from, element.text.find('"', from) - from);
}

inline double Number(const Element& element, std::string_view name) {
  return std::strtod(Attribute(element, name).c_str(), nullptr);
}

// The texts that are dates, YYYY-MM-DD: the date labels, in order.
inline std::vector<Element> DateLabels(const std::string& svg) {
  std::vector<Element> dates;
  for (Element& text : Elements(svg, "text")) {
    const std::string& c = text.content;
    if (c.size() == 10 && c[4] == '-' && c[7] == '-' &&
        std::ranges::all_of(c, [](char d) { return d == '-' || (d >= '0' && d <= '9'); }))
      dates.push_back(std::move(text));
  }
  return dates;
}

// The longest level line beside the axis label `label` ("+100%", "0%",
// "-100%"): the line of that value across the plot.
inline Element AxisLine(const std::string& svg, std::string_view label) {
  double label_y = 0;
  for (const Element& text : Elements(svg, "text")) {
    if (text.content == label) label_y = Number(text, "y");
  }
  Element longest;
  double length = -1;
  for (const Element& line : Elements(svg, "line")) {
    const double y = Number(line, "y1");
    if (Attribute(line, "y1") != Attribute(line, "y2") || std::abs(y - label_y) > 8) continue;
    if (Number(line, "x2") - Number(line, "x1") > length) {
      length = Number(line, "x2") - Number(line, "x1");
      longest = line;
    }
  }
  return longest;
}

inline double AxisY(const std::string& svg, std::string_view label) {
  return Number(AxisLine(svg, label), "y1");
}

// The element `name` whose class is `classes` and data-person `person`.
inline Element Marked(const std::string& svg, std::string_view name, const std::string& classes,
                      const std::string& person) {
  for (const Element& element : Elements(svg, name)) {
    if (Attribute(element, "class") == classes && Attribute(element, "data-person") == person)
      return element;
  }
  return {};
}

inline Element Curve(const std::string& svg, const std::string& cycle, const std::string& person) {
  return Marked(svg, "path", cycle, person);
}

inline Element Label(const std::string& svg, const std::string& cycle, const std::string& person) {
  return Marked(svg, "text", "label " + cycle, person);
}

// The x of each point of a path's "M x y L x y ..." data.
inline std::vector<double> PathXs(const std::string& data) {
  std::vector<double> xs;
  for (std::size_t at = 0; at < data.size(); ++at) {
    if (data[at] == 'M' || data[at] == 'L')
      xs.push_back(std::strtod(data.c_str() + at + 1, nullptr));
  }
  return xs;
}

}  // namespace velquora
