#include "frontend/console/screen.h"

#include <algorithm>

#include "common/utf8.h"
#include "frontend/console/cp437.h"

namespace velquora {
namespace {

constexpr std::uint8_t kBlank = 32;

}  // namespace

Screen::Screen() {
  for (auto& row : cells_)
    row.fill(kBlank);
}

void Screen::MoveCursor(Row row, Col col) {
  // Callers validate; the clamp only keeps the cells in bounds whatever happens.
  cursor_row_ = std::clamp(row, Row{1}, kLastRow);
  cursor_col_ = std::clamp(col, Col{1}, kPastEndCol);
}

void Screen::PutChar(std::uint8_t code) {
  // The move to the next row waits for the next character, so that a row
  // filled to column 80 and then ended advances one row, not two.
  if (cursor_col_ == kPastEndCol) LineEnd();
  cells_[cursor_row_.index()][cursor_col_.index()] = code;
  ++cursor_col_;
}

void Screen::LineEnd() {
  cursor_col_ = Col{1};
  if (cursor_row_ < kWindowBottom) {
    ++cursor_row_;
    return;
  }
  // Row 24 is the bottom of the window; row 25 lies below it, so a line end
  // there also scrolls the window and lands on its bottom row.
  ScrollWindow();
  cursor_row_ = kWindowBottom;
}

void Screen::ClearWindow() {
  for (int row = 0; row < kWindowRows; ++row)
    cells_[row].fill(kBlank);
  cursor_row_ = Row{1};
  cursor_col_ = Col{1};
  ++clear_count_;
}

void Screen::ScrollWindow() {
  std::move(cells_.begin() + 1, cells_.begin() + kWindowRows, cells_.begin());
  cells_[kWindowRows - 1].fill(kBlank);
  ++scroll_count_;
}

std::string Screen::RowText(Row row) const {
  const Cells& cells = RowCells(row);
  // Code 0 is drawn as a blank, so it is trimmed like one.
  auto end = cells.end();
  while (end != cells.begin() && (*(end - 1) == kBlank || *(end - 1) == 0))
    --end;
  std::string text;
  for (auto it = cells.begin(); it != end; ++it)
    AppendUtf8(text, Cp437ToUnicode(*it));
  return text;
}

std::string Screen::ToText() const {
  std::string text;
  for (Row row{1}; row <= kLastRow; ++row) {
    text += RowText(row);
    text += '\n';
  }
  return text;
}

}  // namespace velquora
