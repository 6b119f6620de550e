#include "frontend/printer_line.h"

namespace velquora {
namespace {

constexpr int kPrinterWidth = 80;

bool IsPrintable(char c) {
  return static_cast<unsigned char>(c) >= 32;
}

}  // namespace

void PrinterLineWriter::Item(std::string_view text, bool ends_line, std::string& bytes) {
  const std::size_t room = static_cast<std::size_t>(kPrinterWidth - column_);
  if (text.size() > room && column_ != 0) {
    bytes += line_end_;
    column_ = 0;
  }
  for (char c : text) {
    bytes.push_back(c);
    // Control codes go out as they are but take no room on the paper.
    if (!IsPrintable(c)) continue;
    if (++column_ == kPrinterWidth) {
      bytes += line_end_;
      column_ = 0;
    }
  }
  // Sent even right after the wrap above: a line of exactly 80 is followed by
  // an empty printer line.
  if (ends_line) {
    bytes += line_end_;
    column_ = 0;
  }
}

}  // namespace velquora
