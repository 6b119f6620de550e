// Printer lines as bytes: items placed on the 80-column paper as on the
// screen, a wrap after the 80th printable character, and the line end. The
// console sends these bytes to the printer; the command line prints them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velquora {

inline constexpr std::string_view kPrinterLineEnd = "\r\n";

class PrinterLineWriter {
 public:
  // `line_end` is what ends a line and what the wrap sends: the printer's
  // carriage return and line feed, or a text file's line feed.
  explicit PrinterLineWriter(std::string_view line_end = kPrinterLineEnd) : line_end_(line_end) {}

  // Appends the bytes of one item, its wraps and line ends included, and
  // keeps the column up to date.
  void Item(std::string_view text, bool ends_line, std::string& bytes) {
    ItemAs(text, ends_line, bytes, [](char code, std::string& out) { out.push_back(code); });
  }

  // The same, with each of the item's codes appended by `append(code, bytes)`
  // (its glyph, say), while columns and wraps stay those of the codes.
  template <typename Append>
  void ItemAs(std::string_view text, bool ends_line, std::string& bytes, Append append) {
    const std::size_t room = static_cast<std::size_t>(kWidth - column_);
    if (text.size() > room && column_ != 0) {
      bytes += line_end_;
      column_ = 0;
    }
    for (char c : text) {
      append(c, bytes);
      // Control codes go out as they are but take no room on the paper.
      if (static_cast<unsigned char>(c) < 32) continue;
      if (++column_ == kWidth) {
        bytes += line_end_;
        column_ = 0;
      }
    }
    // Sent even right after the wrap above: a line of exactly 80 is followed
    // by an empty printer line.
    if (ends_line) {
      bytes += line_end_;
      column_ = 0;
    }
  }

  // Printable characters since the last line end, 0 to 79.
  int column() const { return column_; }

 private:
  static constexpr int kWidth = 80;

  std::string_view line_end_;
  int column_ = 0;
};

}  // namespace velquora
