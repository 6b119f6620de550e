// A small model of an xterm-like terminal of 25 rows and 80 columns: just
// enough of the control sequences that the benchmarked programs send (cursor
// moves, erases, scrolling region, delete and insert of characters) to know
// what the screen shows after each read. Attributes, modes and cursor shapes
// are parsed and ignored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velquora::bench {

class VtModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  VtModel();

  void Feed(std::string_view bytes);

  // Row `row` (1-based) as UTF-8, trailing blanks removed.
  std::string RowText(int row) const;
  bool Contains(std::string_view text) const;
  // Cells that show something other than a blank: the least any program
  // must send to draw this screen.
  int NonBlankCells() const;
  int CursorRow() const { return row_ + 1; }
  int CursorCol() const { return col_ + 1; }
  std::string Dump() const;

 private:
  enum class State { kGround, kEsc, kCsi, kOsc, kOscEsc, kUtf8 };

  void Ground(std::uint8_t byte);
  void Escape(std::uint8_t byte);
  void Csi(std::uint8_t byte);
  void Osc(std::uint8_t byte);
  void Utf8(std::uint8_t byte);
  void Control(std::uint8_t byte);
  void Print(char32_t glyph);
  void LineFeed();
  void ReverseIndex();
  void ScrollUp(int top, int bottom);
  void RunCsi(char final);
  void EraseDisplay(int mode);
  void EraseLine(int mode);
  void DeleteChars(int count);
  void InsertChars(int count);
  void MoveTo(int row, int col);
  int Param(std::size_t index, int fallback) const;

  std::array<std::array<char32_t, kCols>, kRows> cells_{};
  int row_ = 0;
  int col_ = 0;
  bool wrap_pending_ = false;
  int top_ = 0;
  int bottom_ = kRows - 1;
  int saved_row_ = 0;
  int saved_col_ = 0;
  State state_ = State::kGround;
  std::vector<int> params_;
  bool private_ = false;
  bool intermediate_ = false;
  char32_t utf8_ = 0;
  int utf8_left_ = 0;
};

}  // namespace velquora::bench
