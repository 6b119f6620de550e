#include "platform/render.h"

#include <algorithm>
#include <charconv>

#include "common/utf8.h"
#include "frontend/console/cp437.h"

namespace velquora {
namespace {

constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr std::string_view kWindowRegion = "\x1b[1;24r";
constexpr std::string_view kResetRegion = "\x1b[r";
constexpr std::string_view kHome = "\x1b[H";
constexpr std::string_view kEraseDisplay = "\x1b[2J";
constexpr std::string_view kEraseBelow = "\x1b[J";
constexpr std::string_view kEraseAbove = "\x1b[1J";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";

constexpr std::uint8_t kBlank = ' ';
// A move costing more than this is never replaced by re-sending cells.
constexpr int kMaxFill = 12;

// Code 0 shows as a blank, so the shadow never needs to tell them apart.
std::uint8_t Fold(std::uint8_t code) {
  return code == 0 ? kBlank : code;
}

bool IsBlank(const Screen::Cells& cells) {
  return std::all_of(cells.begin(), cells.end(), [](std::uint8_t code) { return code == kBlank; });
}

// Every glyph is taken to be one column wide. Code page 437's box drawing,
// shades, blocks and Greek letters are East Asian ambiguous-width characters:
// a terminal set to show those wide (xterm's -cjk_width, GNOME Terminal's
// ambiguous-width setting; the usual choice in CJK locales) draws them on two
// columns and the frames break. No sequence asks a terminal which width it
// uses, so the narrow one, every terminal's default, is assumed.
void AppendGlyph(std::uint8_t code, std::string& out) {
  if (code < 0x80 && code >= 0x20 && code != 0x7f) {
    out.push_back(static_cast<char>(code));
  } else {
    AppendUtf8(out, Cp437ToUnicode(code));
  }
}

// Digits straight into `out`, without a string of their own: a frame makes
// dozens of moves, the title alone some forty.
void AppendNumber(int value, std::string& out) {
  char digits[12];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void AppendCursorTo(Row row, Col col, std::string& out) {
  out += "\x1b[";
  if (row != Row{1} || col != Col{1}) AppendNumber(row.value(), out);
  if (col != Col{1}) {
    out += ';';
    AppendNumber(col.value(), out);
  }
  out += 'H';
}

// The DECSCUSR parameter of a shown cursor: blinking underline, blinking
// block (terminals have no half-height block), the terminal's default.
int ShapeOf(CursorStyle cursor) {
  switch (cursor) {
    case CursorStyle::kUnderline: return 3;
    case CursorStyle::kBlock: return 1;
    default: return 0;
  }
}

// The Linux console's code for a DECSCUSR shape (console_codes(4)):
// underline, lower half, its default.
int ConsoleShapeOf(int shape) {
  return shape == 3 ? 2 : shape == 1 ? 4 : 0;
}

// The notice's text for a terminal of `rows` x `cols`.
std::string NoticeText(Row rows, Col cols) {
  const std::string needed =
      std::to_string(kMinTerminalCols.value()) + "x" + std::to_string(kMinTerminalRows.value());
  const std::string size = std::to_string(cols.value()) + "x" + std::to_string(rows.value());
  const auto width = static_cast<std::size_t>(std::max(cols.value(), 1));
  std::string text = "velquora needs a terminal of at least " + needed + "; this one is " + size;
  if (text.size() > width) text = "velquora needs " + needed + "; this is " + size;
  // Cut, never wrapped: one row whatever the width.
  return text.substr(0, width);
}

}  // namespace

void Renderer::Render(const Screen& screen, CursorStyle cursor, Row terminal_rows,
                      std::string& out) {
  if (!valid_ || terminal_rows != terminal_rows_) {
    Repaint(screen, terminal_rows, out);
  } else {
    ReplayWindowOps(screen, out);
  }
  DrawChanges(screen, out);
  PlaceCursor(screen, cursor, out);
}

void Renderer::RenderNotice(Row rows, Col cols, std::string& out) {
  out += options_.keypad_on;
  out += kResetAttributes;
  out += kResetRegion;
  out += kHome;
  out += kEraseDisplay;
  out += NoticeText(rows, cols);
  valid_ = false;
  shown_ = Shown::kNotice;
  terminal_rows_ = rows;
}

Renderer::RestoreKey Renderer::KeyOfRestore() const {
  if (shown_ == Shown::kNothing) return {};
  return {.shown = true,
          .below = (shown_ == Shown::kNotice ? Row{1} : LastUsedRow()) + 1,
          .rows = std::max(terminal_rows_, Row{1})};
}

void Renderer::AppendRestore(std::string& out) const {
  const RestoreKey key = KeyOfRestore();
  if (!key.shown) return;  // nothing was changed on the terminal
  // Resetting the region homes the cursor, so it goes first.
  out += kResetRegion;
  out += kResetAttributes;
  AppendShape(0, out);
  out += kShowCursor;
  out += options_.keypad_off;
  AppendCursorTo(std::min(key.below, key.rows), Col{1}, out);
  // The row below is past the terminal's bottom: make room by scrolling it all.
  for (Row row = key.rows; row < key.below; ++row)
    out += "\r\n";
}

// The terminal's state is unknown (first frame, a resize, a return from the
// shell): start from an erased display and draw every cell.
void Renderer::Repaint(const Screen& screen, Row terminal_rows, std::string& out) {
  // Keypad-transmit mode again: after a return from the shell the terminal
  // may have left it.
  out += options_.keypad_on;
  // Erasing fills with the current background (BCE), so attributes first.
  out += kResetAttributes;
  out += kWindowRegion;
  out += kHome;
  out += kEraseDisplay;
  for (auto& row : shadow_)
    row.fill(kBlank);
  valid_ = true;
  shown_ = Shown::kScreen;
  terminal_rows_ = terminal_rows;
  at_ = {Row{1}, Col{1}};
  scrolls_seen_ = screen.ScrollCount();
  clears_seen_ = screen.ClearCount();
  visible_ = -1;
  shape_ = -1;
}

// Scrolls and clears of the text window since the last frame are replayed
// with the terminal's own operations, so that only the rows they brought in
// are drawn.
void Renderer::ReplayWindowOps(const Screen& screen, std::string& out) {
  const std::uint64_t clears = screen.ClearCount() - clears_seen_;
  const std::uint64_t scrolls = screen.ScrollCount() - scrolls_seen_;
  clears_seen_ = screen.ClearCount();
  scrolls_seen_ = screen.ScrollCount();
  if (clears > 0 || scrolls >= static_cast<std::uint64_t>(kWindowRows)) {
    EraseWindow(out);
  } else if (scrolls > 0) {
    // A line feed on the region's bottom row scrolls rows 1-24 only.
    if (at_.row == kWindowBottom) {
      out += '\r';
    } else {
      AppendCursorTo(kWindowBottom, Col{1}, out);
    }
    out.append(scrolls, '\n');
    at_ = {kWindowBottom, Col{1}};
    ShiftWindow(static_cast<int>(scrolls));
  }
}

void Renderer::EraseWindow(std::string& out) {
  if (DrawnRows() > kWindowBottom && !IsBlank(shadow_[kLastRow.index()])) {
    // Row 25 shows something: erase from the top to the end of row 24 only.
    AppendCursorTo(kWindowBottom, kLastCol, out);
    out += kEraseAbove;
    at_ = {kWindowBottom, kLastCol};
  } else {
    out += kHome;
    out += kEraseBelow;
    at_ = {Row{1}, Col{1}};
  }
  for (int row = 0; row < kWindowRows; ++row)
    shadow_[row].fill(kBlank);
}

void Renderer::ShiftWindow(int rows) {
  for (int row = 0; row < kWindowRows; ++row) {
    if (row + rows < kWindowRows) {
      shadow_[row] = shadow_[row + rows];
    } else {
      shadow_[row].fill(kBlank);
    }
  }
}

void Renderer::DrawChanges(const Screen& screen, std::string& out) {
  const Row rows = DrawnRows();
  for (Row row{1}; row <= rows; ++row) {
    // Most rows are unchanged from one frame to the next (a typed key
    // changes one cell): skip them whole.
    if (screen.RowCells(row) == shadow_[row.index()]) continue;
    for (Col col{1}; col <= kLastCol; ++col) {
      const std::uint8_t code = Fold(screen.At(row, col));
      if (code == shadow_[row.index()][col.index()]) continue;
      MoveTo(row, col, out);
      DrawCell(row, col, code, out);
    }
  }
}

void Renderer::DrawCell(Row row, Col col, std::uint8_t code, std::string& out) {
  AppendGlyph(code, out);
  shadow_[row.index()][col.index()] = code;
  // After column 80 the terminal holds its cursor there with a wrap pending.
  at_ = {row, col + 1};
}

// Moves the terminal's cursor by the cheapest of: an absolute move,
// re-sending the cells in between (all of them already equal to the shadow,
// as cells are drawn left to right), after a CR (and LF) when that helps, or
// backspaces.
void Renderer::MoveTo(Row row, Col col, std::string& out) {
  if (at_.row == row && at_.col == col) return;
  std::string best;
  AppendCursorTo(row, col, best);
  const auto try_fill = [&](std::string prefix, Col from) {
    if (col - from > kMaxFill) return;
    for (Col c = from; c < col; ++c)
      AppendGlyph(shadow_[row.index()][c.index()], prefix);
    if (prefix.size() < best.size()) best = std::move(prefix);
  };
  if (at_.row == row && at_.col < col) try_fill("", at_.col);
  if (at_.row == row) try_fill("\r", Col{1});
  // A line feed below the region's bottom would scroll: only above row 24.
  if (at_.known() && at_.row + 1 == row && at_.row < kWindowBottom) try_fill("\r\n", Col{1});
  // A few backspaces to the left (Backspace at the end of the line costs a
  // byte a move), but never from past the end: terminals disagree on what BS
  // does while a wrap is pending. tmux only ends the wrap, leaving the cursor
  // on column 80; the Linux console moves it to column 79.
  if (at_.row == row && col < at_.col && at_.col <= kLastCol &&
      static_cast<std::size_t>(at_.col - col) < best.size()) {
    best.assign(static_cast<std::size_t>(at_.col - col), '\b');
  }
  out += best;
  at_ = {row, col};
}

void Renderer::PlaceCursor(const Screen& screen, CursorStyle cursor, std::string& out) {
  if (cursor == CursorStyle::kHidden) {
    if (visible_ != 0) out += kHideCursor;
    visible_ = 0;
    // Never left with a wrap pending, hidden or not.
    if (at_.col == kPastEndCol) MoveTo(at_.row, kLastCol, out);
    return;
  }
  // The past-the-end cursor shows on column 80. The terminal's own cursor is
  // there too after writing that column, but with a wrap pending, where VTE
  // draws no cursor and a terminal wider than 80 columns draws it on column
  // 81: an explicit move ends that state.
  MoveTo(std::min(screen.CursorRow(), DrawnRows()), std::min(screen.CursorCol(), kLastCol), out);
  const int shape = ShapeOf(cursor);
  if (shape_ != shape) AppendShape(shape, out);
  shape_ = shape;
  if (visible_ != 1) out += kShowCursor;
  visible_ = 1;
}

void Renderer::AppendShape(int shape, std::string& out) const {
  if (options_.console_cursor) {
    out += "\x1b[?" + std::to_string(ConsoleShapeOf(shape)) + "c";
  } else {
    out += "\x1b[" + std::to_string(shape) + " q";
  }
}

Row Renderer::DrawnRows() const {
  return terminal_rows_ > kWindowBottom ? kLastRow : kWindowBottom;
}

Row Renderer::LastUsedRow() const {
  for (Row row = DrawnRows(); row >= Row{1}; row = row - 1) {
    if (!IsBlank(shadow_[row.index()])) return row;
  }
  return Row{0};
}

}  // namespace velquora
