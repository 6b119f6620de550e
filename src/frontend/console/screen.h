// The model of the 80x25 text screen: cells holding code-page-437 codes, the
// cursor with its past-the-end column, the visibility flag, and the text
// window of rows 1-24 that scrolls and clears. Rows and columns count from 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/position.h"

namespace velquora {

// Counts, for arrays and loops.
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;
inline constexpr int kWindowRows = 24;  // the text window: rows 1 to 24
// Positions.
inline constexpr Row kLastRow{kScreenRows};
inline constexpr Col kLastCol{kScreenCols};
inline constexpr Row kWindowBottom{kWindowRows};
inline constexpr Col kPastEndCol{kScreenCols + 1};  // the cursor just after column 80 was written

class Screen {
 public:
  using Cells = std::array<std::uint8_t, kScreenCols>;

  Screen();

  std::uint8_t At(Row row, Col col) const { return cells_[row.index()][col.index()]; }
  // The 80 cells of a row, for a renderer comparing whole rows at a time.
  const Cells& RowCells(Row row) const { return cells_[row.index()]; }
  Row CursorRow() const { return cursor_row_; }
  Col CursorCol() const { return cursor_col_; }  // 1 to 81
  bool CursorVisible() const { return cursor_visible_; }

  void SetCursorVisible(bool visible) { cursor_visible_ = visible; }
  // Places the cursor without any check; row 1-25, column 1-81.
  void MoveCursor(Row row, Col col);

  // Writes one character at the cursor; from the past-the-end column a line
  // end comes first.
  void PutChar(std::uint8_t code);
  // Column 1 of the next row; on row 24 scrolls the window, on row 25 scrolls
  // it and goes to row 24.
  void LineEnd();
  // Blanks rows 1-24 and puts the cursor at row 1, column 1.
  void ClearWindow();

  // How often the window has scrolled and been cleared since construction;
  // a renderer replays the difference with the terminal's own operations.
  std::uint64_t ScrollCount() const { return scroll_count_; }
  std::uint64_t ClearCount() const { return clear_count_; }

  // One row as UTF-8 glyphs with trailing blanks removed, and the whole
  // screen as the 25 rows each followed by "\n": the format of
  // `tmux capture-pane -p`.
  std::string RowText(Row row) const;
  std::string ToText() const;

 private:
  void ScrollWindow();

  std::array<Cells, kScreenRows> cells_{};
  Row cursor_row_{1};
  Col cursor_col_{1};
  bool cursor_visible_ = false;
  std::uint64_t scroll_count_ = 0;
  std::uint64_t clear_count_ = 0;
};

}  // namespace velquora
