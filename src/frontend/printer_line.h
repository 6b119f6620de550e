// Printer lines as bytes: items placed on the 80-column paper as on the
// screen, a wrap after the 80th printable character, and the line end. The
// console sends these bytes to the printer; the command line prints them.
#pragma once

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
  void Item(std::string_view text, bool ends_line, std::string& bytes);

  // Printable characters since the last line end, 0 to 79.
  int column() const { return column_; }

 private:
  std::string_view line_end_;
  int column_ = 0;
};

}  // namespace velquora
